/*
 * Maps each log level to its four-letter tag and its ANSI colour code, and parses the level names
 * the command line accepts.
 */
#include "logger/level.h"

namespace quorvel::logger {

std::string_view LevelTag(Level level) {
  switch (level) {
    case Level::kCritical:
      return "CRIT";
    case Level::kError:
      return "ERRO";
    case Level::kWarning:
      return "WARN";
    case Level::kNotice:
      return "NOTI";
    case Level::kInfo:
      return "INFO";
    case Level::kDebug:
      return "DEBU";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "????";
}

int LevelColour(Level level) {
  switch (level) {
    case Level::kCritical:
      return 35;
    case Level::kError:
      return 31;
    case Level::kWarning:
      return 33;
    case Level::kNotice:
      return 32;
    case Level::kInfo:
      // INFO gets 0, which makes FormatLine write no colour sequence for its lines.
      return 0;
    case Level::kDebug:
      return 36;
  }
  return 0;
}

Level LevelFromName(std::string_view name) {
  if (name == "debug") return Level::kDebug;
  if (name == "info") return Level::kInfo;
  if (name == "notice") return Level::kNotice;
  if (name == "warning") return Level::kWarning;
  if (name == "error") return Level::kError;
  return Level::kInfo;
}

}  // namespace quorvel::logger
