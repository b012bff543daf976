// The outputs claimed in one run: the output directories of the content tree and the files
// the pages and copies write. Two outputs sharing a place unnoticed would lose one of them
// silently (a generated page over a directory's index.html, two pages in one file).
//
// Owned by the root of the content tree; main thread only. A refused claim is answered as
// an error naming both claimants; the caller turns it into its own message.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "helper/result.h"

namespace quorvel::tree {

class OutputClaims {
 public:
  // Claims the output directory `dir` (cleaned) for `who`. Content directories read from
  // disk may share one (01_News and 02_news; their files are claimed one by one); a
  // generated directory shares its directory with nothing.
  helper::Status ClaimDirectory(const std::string& dir, const std::string& who, bool generated);

  // Claims the output file `file` (cleaned) for `who`. Content sources may share a file
  // (two pages of one directory whose names map alike, a copied file named like a page):
  // the later one replaces the earlier, and the answer names the earlier claimant. A file
  // that an exclusive claim (a redirect, the web server configuration) shares with anything
  // is an error. A claimant claiming its own file again (a page rendered again) is answered
  // like a first claim.
  helper::Result<std::optional<std::string>> ClaimFile(const std::string& file,
                                                       const std::string& who, bool exclusive);

 private:
  struct Owner {
    std::string who;
    bool exclusive;  // shares its place with nothing
  };
  std::map<std::string, Owner> dirs_;
  std::map<std::string, Owner> files_;
};

}  // namespace quorvel::tree
