// Date and time formatting with Django's format characters ("D, j M Y H:i"), used by the
// date and time filters and by the now tag.
//
// Times are broken down as written (wall-clock fields); a time without a zone is taken as
// UTC, the engine's only time zone. Month and day names are English.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tmpl/result.h"

namespace tmpl {

struct DateTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
  bool has_date = true;  // false for a time of day ("14:30")
  bool has_time = true;  // false for a calendar date ("2024-05-01")
  // Seconds east of UTC when the value names its zone ("Z", "+02:00"); none for a naive
  // time, which formats as UTC.
  std::optional<int> utc_offset;
};

// The UTC broken-down form of a Unix time.
DateTime DateTimeFromUnix(std::int64_t unix_seconds, int microsecond = 0);

// Seconds since the Unix epoch of `t` (a date counts from midnight; a naive time as UTC).
std::int64_t UnixSeconds(const DateTime& t);

// Formats `t`. `format` is a format string or the name of a predefined one (DATE_FORMAT,
// DATETIME_FORMAT, SHORT_DATE_FORMAT, SHORT_DATETIME_FORMAT, TIME_FORMAT, YEAR_MONTH_FORMAT,
// MONTH_DAY_FORMAT). A backslash makes the next character literal. Fails, as Django does,
// when a date without time meets a time character (or 'r'), or a time of day meets a
// character that needs the date.
Result<std::string> FormatDate(std::string_view format, const DateTime& t);

// FormatDate of a Unix time in UTC (what the now tag shows); never fails.
std::string FormatUnixTime(std::string_view format, std::int64_t unix_seconds, int microsecond = 0);

// Whether every format character of `format` (a name resolved) is one that a time of day
// has: what the time filter accepts.
bool OnlyTimeCharacters(std::string_view format);

// The format a predefined name stands for, or `format` itself.
std::string_view ResolveNamedFormat(std::string_view format);

}  // namespace tmpl
