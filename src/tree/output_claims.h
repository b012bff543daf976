// The outputs claimed in one run: the output directories of the content tree and the files
// the pages and copies write. Two outputs sharing a place without an error would lose one of
// them silently (a generated page over a directory's index.html, two pages in one file).
//
// Owned by the root of the content tree; main thread only. A refused claim is answered as
// an error naming both claimants; the caller turns it into its own message.
#pragma once

#include <map>
#include <string>

#include "helper/result.h"

namespace quorvel::tree {

class OutputClaims {
 public:
  // Claims the output directory `dir` (cleaned) for `who`. Content directories read from
  // disk may share one (01_News and 02_news; their files are claimed one by one); a
  // generated directory shares its directory with nothing.
  helper::Status ClaimDirectory(const std::string& dir, const std::string& who, bool generated);

  // Claims the output file `file` (cleaned) for `who`; every file is written by one source.
  helper::Status ClaimFile(const std::string& file, const std::string& who);

 private:
  struct Owner {
    std::string who;
    bool generated;
  };
  std::map<std::string, Owner> dirs_;
  std::map<std::string, std::string> files_;
};

}  // namespace quorvel::tree
