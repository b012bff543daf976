// Decoding of configuration records from YAML text. Each text is one document whose top
// level is a mapping; an empty document sets nothing; unknown keys are ignored at every
// level; a value of the wrong kind makes the whole document invalid.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/global_config.h"
#include "config/path_config.h"

namespace quorvel::config {

// Each returns the error text (with the line and column where there is one), or nothing.
std::optional<std::string> DecodePathConfig(std::string_view text, PathConfig& out);
std::optional<std::string> DecodeGlobalConfig(std::string_view text, GlobalConfig& out);

}  // namespace quorvel::config
