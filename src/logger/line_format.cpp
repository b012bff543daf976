/*
 * Reads the local wall-clock time to the millisecond, decides once per process whether colour is
 * wanted, and builds one log line of time, level tag, hexadecimal number and message.
 */
#include "logger/line_format.h"

#include <cstdlib>
#include <ctime>

#include <fmt/format.h>

namespace quorvel::logger {

LogTime LocalTimeNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return LogTime{local.tm_year + 1900,
                 local.tm_mon + 1,
                 local.tm_mday,
                 local.tm_hour,
                 local.tm_min,
                 local.tm_sec,
                 static_cast<int>(now.tv_nsec / 1'000'000)};
}

bool ColourWanted() {
  // The environment is read once; a NO_COLOR set to any non-empty value turns colour off for the
  // rest of the process.
  static const bool wanted = [] {
    const char* no_colour = std::getenv("NO_COLOR");
    return no_colour == nullptr || *no_colour == '\0';
  }();
  return wanted;
}

std::string FormatLine(Level level, const LogTime& time, std::uint64_t number,
                       std::string_view message, bool colour) {
  std::string line;
  line.reserve(message.size() + 64);
  if (int code = LevelColour(level); colour && code != 0) {
    fmt::format_to(std::back_inserter(line), "\x1b[{}m", code);
  }
  // The number is written in hex with at least three digits: 255 gives "0ff" and 4096 gives
  // "1000". The reset sequence follows whenever colour is on, even for INFO, which has no opening
  // sequence.
  fmt::format_to(std::back_inserter(line),
                 "{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}.{:03d} \u25b6 {} {:03x}{} ", time.year,
                 time.month, time.day, time.hour, time.minute, time.second, time.millisecond,
                 LevelTag(level), number, colour ? "\x1b[0m" : "");
  line.append(message);
  // The line is never empty here, and a message already ending in a newline gets no second one.
  if (line.back() != '\n') line.push_back('\n');
  return line;
}

}  // namespace quorvel::logger
