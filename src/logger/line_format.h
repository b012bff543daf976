// Layout of one log line: colour, local time, "▶", tag, record number, reset, message.
// Kept apart from the writing so that it can be checked with a fixed time and number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "logger/level.h"

namespace quorvel::logger {

// A broken-down local time with milliseconds (truncated, never rounded).
struct LogTime {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

LogTime LocalTimeNow();

// The full line for `message` (Prefix already in front of it), ending in exactly one
// line break unless the message already ends with one. Lines after the first line of a
// multi-line message get no header. Without `colour` the line carries no colour and no
// reset sequence.
std::string FormatLine(Level level, const LogTime& time, std::uint64_t number,
                       std::string_view message, bool colour = true);

// Whether log lines are coloured: unless the environment variable NO_COLOR is set and not
// empty. Read once, at the first call.
bool ColourWanted();

}  // namespace quorvel::logger
