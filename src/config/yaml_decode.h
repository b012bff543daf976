// Decoding of configuration records from YAML text. Each text is one document whose top
// level is a mapping; an empty document sets nothing; unknown keys are ignored at every
// level; a value of the wrong kind makes the whole document invalid.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/global_config.h"
#include "config/path_config.h"
#include "helper/result.h"

namespace quorvel::config {

// A key that differs from a known key of its record only in letter case ("template" for
// `Template`); it is ignored like any unknown key, but is most likely a slip.
struct NearMissKey {
  std::string Key;    // the key as written, with the keys above it: "Meta.title"
  std::string Known;  // the known spelling: "Meta.Title"
  std::string Where;  // "line L, column C"

  // The warning about it in `file`.
  std::string Message(std::string_view file) const;
};

// Each fails with the error text (with the line and column where there is one). With
// `near_misses`, the near-miss keys of the document are added to it, record by record (a
// record's own keys before those of the records inside it); keys of the free `Data` maps are
// never near misses.
helper::Status DecodePathConfig(std::string_view text, PathConfig& out,
                                std::vector<NearMissKey>* near_misses = nullptr);
helper::Status DecodeGlobalConfig(std::string_view text, GlobalConfig& out,
                                  std::vector<NearMissKey>* near_misses = nullptr);

}  // namespace quorvel::config
