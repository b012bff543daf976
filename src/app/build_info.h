// Build information fixed when the program is built ("UNKNOWN" when the build sets none),
// printed by the -version flag.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::app {

extern const std::string_view Version;
extern const std::string_view GitHash;
extern const std::string_view BuildTime;

// The three lines of -version, each label right-aligned in 11 columns.
std::string VersionText(std::string_view version, std::string_view git_hash,
                        std::string_view build_time);

}  // namespace quorvel::app
