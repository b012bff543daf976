// Log levels, their tags and colours, and the level names the command line accepts.
#pragma once

#include <string_view>

namespace quorvel::logger {

// Most severe first; a message is written when its number is <= the threshold's number.
enum class Level { kCritical = 0, kError, kWarning, kNotice, kInfo, kDebug };

// Four-letter tag written in every line ("CRIT", "ERRO", ...).
std::string_view LevelTag(Level level);

// ANSI colour code of the line start; 0 means no colour sequence (INFO).
int LevelColour(Level level);

// "debug", "info", "notice", "warning", "error" select their level (case-sensitive);
// anything else selects INFO.
Level LevelFromName(std::string_view name);

}  // namespace quorvel::logger
