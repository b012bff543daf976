/*
 * Turns calendar fields into text with Django-style format characters and converts between Unix
 * seconds and those fields. FormatDate first replaces a named format such as DATE_FORMAT with its
 * string. It then scans that string, copying literal runs through AppendLiteral and sending each
 * unescaped format character to AppendField, after refusing time characters on a date without time
 * and date characters on a bare time. Weekday, DayOfYear, IsoWeek and UnixSeconds are all derived
 * from DaysFromCivil, a day count from 1970-01-01, and DateTimeFromUnix runs its inverse.
 */
#include "tmpl/filters/date_format.h"

#include <fmt/format.h>

#include <array>
#include <cstdlib>

namespace tmpl {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
// Lower-case three-letter names: 'b' writes them as they are, and 'M' capitalises the first
// letter.
constexpr std::array<std::string_view, 12> kMonths3 = {"jan", "feb", "mar", "apr", "may", "jun",
                                                       "jul", "aug", "sep", "oct", "nov", "dec"};
// Associated Press style abbreviations.
constexpr std::array<std::string_view, 12> kMonthsAp = {"Jan.",  "Feb.", "March", "April",
                                                        "May",   "June", "July",  "Aug.",
                                                        "Sept.", "Oct.", "Nov.",  "Dec."};
// Monday first, as Python's weekday().
constexpr std::array<std::string_view, 7> kWeekdays = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr std::array<std::string_view, 7> kWeekdaysAbbr = {"Mon", "Tue", "Wed", "Thu",
                                                           "Fri", "Sat", "Sun"};

struct NamedFormat {
  std::string_view name;
  std::string_view format;
};
// Matched by exact name in ResolveNamedFormat. DATE_FORMAT becomes "N j, Y", which renders
// 2024-05-01 as "May 1, 2024".
constexpr std::array<NamedFormat, 7> kNamedFormats = {{
    {"DATE_FORMAT", "N j, Y"},
    {"DATETIME_FORMAT", "N j, Y, P"},
    {"SHORT_DATE_FORMAT", "m/d/Y"},
    {"SHORT_DATETIME_FORMAT", "m/d/Y P"},
    {"TIME_FORMAT", "P"},
    {"YEAR_MONTH_FORMAT", "F Y"},
    {"MONTH_DAY_FORMAT", "F j"},
}};

// Characters outside this set are literal text, and so is a listed character preceded by a
// backslash. 'c' appears in neither list below, so it works on a date, a bare time or both.
constexpr std::string_view kFormatChars = "aAbcdDeEfFgGhHiIjlLmMnNoOPrsStTUuwWyYzZ";
// Characters that need a time of day; on a plain date they are an error.
constexpr std::string_view kTimeChars = "aAefgGhHiOPsTuZr";
// Characters that need a calendar date; on a time of day they yield nothing.
constexpr std::string_view kDateChars = "bdDEFjlLmMnNorStUwWyYz";

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February are counted in the previous year, which puts the leap day last, so the
  // day within the shifted year needs no leap test.
  y -= m <= 2;
  // The era is rounded toward negative infinity, so years before 0 fall into the right 400-year
  // block.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Gives the day offset of each shifted month: March 0, April 31, May 61, and so on.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, era*146097 + doe is 584388 + 135080 = 719468, so that date comes out as day 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool IsLeap(std::int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(std::int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `m` must be 1..12, since it indexes the table.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// 0 = Monday .. 6 = Sunday.
int Weekday(const DateTime& t) {
  std::int64_t days = DaysFromCivil(t.year, t.month, t.day);
  // The added 7 keeps the remainder non-negative before 1970. Day -1 gives (-1+7+3)%7 = 2, a
  // Wednesday.
  return static_cast<int>(((days % 7) + 7 + 3) % 7);  // 1970-01-01 was a Thursday
}

int DayOfYear(const DateTime& t) {
  // January 1 is day 1.
  return static_cast<int>(DaysFromCivil(t.year, t.month, t.day) - DaysFromCivil(t.year, 1, 1)) + 1;
}

// ISO 8601 year and week number.
std::pair<int, int> IsoWeek(const DateTime& t) {
  // A year has 53 ISO weeks when p(y) is 4 or p(y-1) is 3, and 52 otherwise. For 2020, p is 4, so
  // it has 53.
  auto weeks_in_year = [](int y) {
    auto p = [](int y) { return (y + y / 4 - y / 100 + y / 400) % 7; };
    return 52 + ((p(y) == 4 || p(y - 1) == 3) ? 1 : 0);
  };
  // Weekday+1 is the ISO weekday 1..7. 2021-01-01, a Friday, gives (1-5+10)/7 = 0, so it falls in
  // the last week of 2020, week 53.
  int week = (DayOfYear(t) - (Weekday(t) + 1) + 10) / 7;
  if (week < 1) return {t.year - 1, weeks_in_year(t.year - 1)};
  // 2024-12-30, a Monday, gives (365-1+10)/7 = 53. That exceeds the 52 weeks of 2024, so it is
  // week 1 of 2025.
  if (week > weeks_in_year(t.year)) return {t.year + 1, 1};
  return {t.year, week};
}

int Hour12(const DateTime& t) {
  // Hour 0 and hour 12 both show as 12, and 13 shows as 1.
  return t.hour % 12 == 0 ? 12 : t.hour % 12;
}

std::string Minutes12(const DateTime& t) {  // 'f': "1", "1:30"
  // 13:00 gives "1" and 13:05 gives "1:05".
  if (t.minute == 0) return std::to_string(Hour12(t));
  return fmt::format("{}:{:02d}", Hour12(t), t.minute);
}

// "+0200" style offset.
std::string OffsetHhmm(int seconds) {
  char sign = seconds < 0 ? '-' : '+';
  seconds = std::abs(seconds);
  // The sign comes from the value and the digits from its absolute value: -19800 gives "-0530".
  return fmt::format("{}{:02d}{:02d}", sign, seconds / 3600, (seconds / 60) % 60);
}

// "+02:00" style offset, as ISO 8601 text writes it.
std::string OffsetIso(int seconds) {
  char sign = seconds < 0 ? '-' : '+';
  seconds = std::abs(seconds);
  std::string out = fmt::format("{}{:02d}:{:02d}", sign, seconds / 3600, (seconds / 60) % 60);
  // Seconds are written only when the offset has some: 7200 gives "+02:00" and 7245 gives
  // "+02:00:45".
  if (seconds % 60) out += fmt::format(":{:02d}", seconds % 60);
  return out;
}

// Name of the zone: UTC for naive times and zero offsets, else "UTC+02:00".
std::string ZoneName(const DateTime& t) {
  // An offset of 7200 gives "UTC+02:00".
  if (!t.utc_offset || *t.utc_offset == 0) return "UTC";
  return "UTC" + OffsetIso(*t.utc_offset);
}

std::string IsoTime(const DateTime& t) {
  std::string out = fmt::format("{:02d}:{:02d}:{:02d}", t.hour, t.minute, t.second);
  if (t.microsecond) out += fmt::format(".{:06d}", t.microsecond);
  return out;
}

std::string IsoFormat(const DateTime& t) {
  // A bare time writes only its clock and a date without time writes only its day. A full value
  // writes its offset only when one is present, as in "2024-05-01T14:30:00+02:00".
  if (!t.has_date) return IsoTime(t);
  std::string out = fmt::format("{:04d}-{:02d}-{:02d}", t.year, t.month, t.day);
  if (!t.has_time) return out;
  out += 'T';
  out += IsoTime(t);
  if (t.utc_offset) out += OffsetIso(*t.utc_offset);
  return out;
}

void AppendField(std::string& out, char c, const DateTime& t) {
  // Only a full date and time has a zone: otherwise the zone characters print nothing.
  const bool zoned = t.has_date && t.has_time;
  // A naive full date and time formats as offset 0, so for it 'O' writes "+0000", 'Z' writes "0",
  // and 'r' ends in "+0000".
  const int offset = t.utc_offset.value_or(0);
  switch (c) {
    case 'a':
      out += t.hour > 11 ? "p.m." : "a.m.";
      break;
    case 'A':
      out += t.hour > 11 ? "PM" : "AM";
      break;
    case 'b':
      out += kMonths3[t.month - 1];
      break;
    case 'c':
      out += IsoFormat(t);
      break;
    case 'd':
      out += fmt::format("{:02d}", t.day);
      break;
    case 'D':
      out += kWeekdaysAbbr[Weekday(t)];
      break;
    case 'e':
      // 'e' also needs an offset, so a naive value writes nothing here, while 'T' writes "UTC".
      if (zoned && t.utc_offset) out += ZoneName(t);
      break;
    case 'E':
    case 'F':
      out += kMonths[t.month - 1];
      break;
    case 'f':
      out += Minutes12(t);
      break;
    case 'g':
      out += std::to_string(Hour12(t));
      break;
    case 'G':
      out += std::to_string(t.hour);
      break;
    case 'h':
      out += fmt::format("{:02d}", Hour12(t));
      break;
    case 'H':
      out += fmt::format("{:02d}", t.hour);
      break;
    case 'i':
      out += fmt::format("{:02d}", t.minute);
      break;
    case 'I':
      if (zoned) out += '0';
      break;
    case 'j':
      out += std::to_string(t.day);
      break;
    case 'l':
      out += kWeekdays[Weekday(t)];
      break;
    case 'L':
      out += IsLeap(t.year) ? "True" : "False";
      break;
    case 'm':
      out += fmt::format("{:02d}", t.month);
      break;
    case 'M': {
      std::string_view m = kMonths3[t.month - 1];
      // Capitalises by ASCII arithmetic: "may" becomes "May".
      out += static_cast<char>(m[0] - 'a' + 'A');
      out += m.substr(1);
      break;
    }
    case 'n':
      out += std::to_string(t.month);
      break;
    case 'N':
      out += kMonthsAp[t.month - 1];
      break;
    case 'o':
      out += std::to_string(IsoWeek(t).first);
      break;
    case 'O':
      if (zoned) out += OffsetHhmm(offset);
      break;
    case 'P':
      // The words apply only on the exact hour. 00:30 gives "12:30 a.m." and 13:00 gives "1 p.m.".
      if (t.minute == 0 && t.hour == 0) {
        out += "midnight";
      } else if (t.minute == 0 && t.hour == 12) {
        out += "noon";
      } else {
        out += Minutes12(t);
        out += t.hour > 11 ? " p.m." : " a.m.";
      }
      break;
    case 'r':
      out += fmt::format("{}, {:02d} {} {:04d} {:02d}:{:02d}:{:02d} {}", kWeekdaysAbbr[Weekday(t)],
                         t.day, kMonths[t.month - 1].substr(0, 3), t.year, t.hour, t.minute,
                         t.second, OffsetHhmm(offset));
      break;
    case 's':
      out += fmt::format("{:02d}", t.second);
      break;
    case 'S':
      // 11 to 13 take "th". Other days go by their last digit, so 1 gives "st", 22 gives "nd" and
      // 23 gives "rd".
      if (t.day >= 11 && t.day <= 13) {
        out += "th";
      } else {
        static constexpr std::string_view kSuffix[] = {"th", "st", "nd", "rd", "th",
                                                       "th", "th", "th", "th", "th"};
        out += kSuffix[t.day % 10];
      }
      break;
    case 't':
      out += fmt::format("{:02d}", DaysInMonth(t.year, t.month));
      break;
    case 'T':
      if (zoned) out += ZoneName(t);
      break;
    case 'u':
      out += fmt::format("{:06d}", t.microsecond);
      break;
    case 'U':
      // Uses UnixSeconds, so any offset shifts the count.
      out += std::to_string(UnixSeconds(t));
      break;
    case 'w':
      // Sunday is 0 and Saturday is 6: Weekday's Sunday, 6, wraps to 0.
      out += std::to_string((Weekday(t) + 1) % 7);
      break;
    case 'W':
      out += std::to_string(IsoWeek(t).second);
      break;
    case 'y':
      // 2024 gives "24" and 2005 gives "05".
      out += fmt::format("{:02d}", t.year % 100);
      break;
    case 'Y':
      out += std::to_string(t.year);
      break;
    case 'z':
      out += std::to_string(DayOfYear(t));
      break;
    case 'Z':
      // The offset is written in seconds, so +02:00 gives "7200".
      if (zoned) out += std::to_string(offset);
      break;
  }
}

// Appends literal text with backslash escapes removed ("\\d" -> "d"); a backslash before a
// newline or at the end stays.
void AppendLiteral(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    // The backslash is dropped and the next character is copied as it is. A backslash before a
    // newline or at the end is copied itself.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != '\n') ++i;
    out += text[i];
  }
}

}  // namespace

DateTime DateTimeFromUnix(std::int64_t unix_seconds, int microsecond) {
  // The adjustment makes this floor division. -1 gives day -1 and second 86399, which is
  // 1969-12-31 23:59:59.
  std::int64_t days = unix_seconds / 86400;
  std::int64_t secs = unix_seconds % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  // Inverse of DaysFromCivil.
  std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // Maps the March-based month back to 1..12.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  DateTime t;
  // January and February belong to the next calendar year of the shifted year, hence the added
  // one.
  t.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
  t.month = static_cast<int>(m);
  t.day = static_cast<int>(d);
  t.hour = static_cast<int>(secs / 3600);
  t.minute = static_cast<int>(secs / 60 % 60);
  t.second = static_cast<int>(secs % 60);
  t.microsecond = microsecond;
  return t;
}

std::int64_t UnixSeconds(const DateTime& t) {
  // A date without time counts from midnight and ignores any offset, and a bare time counts from
  // day 0. Subtracting the offset makes 14:30+02:00 equal 12:30 UTC.
  std::int64_t days = t.has_date ? DaysFromCivil(t.year, t.month, t.day) : 0;
  std::int64_t secs = days * 86400;
  if (t.has_time) secs += t.hour * 3600 + t.minute * 60 + t.second - t.utc_offset.value_or(0);
  return secs;
}

std::string_view ResolveNamedFormat(std::string_view format) {
  for (const NamedFormat& named : kNamedFormats) {
    // Other text passes through unchanged. The result views either the static table or the
    // caller's text, which must outlive it.
    if (named.name == format) return named.format;
  }
  return format;
}

bool OnlyTimeCharacters(std::string_view format) {
  format = ResolveNamedFormat(format);
  // The same set as kTimeChars without 'r', because 'r' also writes the date.
  constexpr std::string_view kTimeOfDayChars = "aAefgGhHiOPsTuZ";
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    // Literal and escaped characters are skipped just as in FormatDate, so a backslash-escaped Y
    // followed by H passes.
    if (kFormatChars.find(c) == std::string_view::npos || (i > 0 && format[i - 1] == '\\'))
      continue;
    if (kTimeOfDayChars.find(c) == std::string_view::npos) return false;
  }
  return true;
}

Result<std::string> FormatDate(std::string_view format, const DateTime& t) {
  format = ResolveNamedFormat(format);
  std::string out;
  size_t literal_start = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (kFormatChars.find(c) == std::string_view::npos || (i > 0 && format[i - 1] == '\\')) {
      continue;
    }
    // Literal text before this field is copied with escapes removed, and literal_start moves past
    // the field.
    AppendLiteral(out, format.substr(literal_start, i - literal_start));
    literal_start = i + 1;
    // The time check runs first, so a value with neither a date nor a time fails as a date without
    // time.
    if (!t.has_time && kTimeChars.find(c) != std::string_view::npos) {
      return MakeError("date", fmt::format("The format for date objects may not contain "
                                           "time-related format specifiers (found '{}').",
                                           c));
    }
    if (!t.has_date && kDateChars.find(c) != std::string_view::npos) {
      return MakeError("date", fmt::format("a time of day has no date for '{}'", c));
    }
    AppendField(out, c, t);
  }
  // Copies whatever literal text follows the last field.
  AppendLiteral(out, format.substr(literal_start));
  return out;
}

std::string FormatUnixTime(std::string_view format, std::int64_t unix_seconds, int microsecond) {
  // The optional microsecond feeds 'u' and 'c'.
  return FormatDate(format, DateTimeFromUnix(unix_seconds, microsecond)).value();
}

}  // namespace tmpl
