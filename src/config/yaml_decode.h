// Decoding of configuration records from YAML text. Each text is one document whose top
// level is a mapping; an empty document sets nothing; unknown keys are ignored at every
// level; a value of the wrong kind makes the whole document invalid.
#pragma once

#include <string>
#include <string_view>

#include "config/global_config.h"
#include "config/path_config.h"
#include "helper/result.h"

namespace quorvel::config {

// Each fails with the error text (with the line and column where there is one).
helper::Status DecodePathConfig(std::string_view text, PathConfig& out);
helper::Status DecodeGlobalConfig(std::string_view text, GlobalConfig& out);

}  // namespace quorvel::config
