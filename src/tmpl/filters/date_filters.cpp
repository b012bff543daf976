// date, time, timesince and timeuntil. Values that hold a time: numbers (Unix seconds,
// UTC) and ISO 8601 text ("2024-05-01", "2024-05-01T14:30:00", "...Z", "...+02:00",
// "14:30"). Other values are not times.
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <optional>

#include "tmpl/filters/builtin_support.h"
#include "tmpl/filters/date_format.h"
#include "tmpl/filters/py_value.h"

namespace tmpl::filters {
namespace {

// Placed between each count and its unit in TimeSince output, where a plain space would otherwise
// go.
constexpr std::string_view kNbsp = "\xC2\xA0";

// Reads `count` digits at `i`.
bool Digits(std::string_view s, size_t& i, size_t count, int* out) {
  // Bounds are checked before any digit is read, and `i` moves only on success, so a failed read
  // leaves the position unchanged.
  if (i + count > s.size()) return false;
  int v = 0;
  for (size_t k = 0; k < count; ++k) {
    char c = s[i + k];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  i += count;
  *out = v;
  return true;
}

bool ValidDate(const DateTime& t) {
  // February is listed with 29 days, so every 29th of February passes this table and the leap rule
  // below decides. 2024-02-29 passes, while 2023-02-29 and 1900-02-29 do not.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > kDays[t.month - 1])
    return false;
  bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  return !(t.month == 2 && t.day == 29 && !leap);
}

// "HH:MM[:SS[.ffffff]]" at `i`.
bool ParseClock(std::string_view s, size_t& i, DateTime* t) {
  // Hour and minute are both required and take exactly two digits each, so "9:30" fails.
  if (!Digits(s, i, 2, &t->hour) || i >= s.size() || s[i++] != ':' || !Digits(s, i, 2, &t->minute))
    return false;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!Digits(s, i, 2, &t->second)) return false;
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
      ++i;
      size_t start = i;
      int micro = 0;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Only the first six fraction digits count; the rest are read and dropped. The loop below
        // pads short fractions, so ".5" gives 500000 and ".1234567" gives 123456.
        if (i - start < 6) micro = micro * 10 + (s[i] - '0');
        ++i;
      }
      if (i == start) return false;
      for (size_t k = i - start; k < 6; ++k) micro *= 10;
      t->microsecond = micro;
    }
  }
  // Ranges are checked only after every field is read, so "24:00" or "12:60" is rejected here.
  return t->hour < 24 && t->minute < 60 && t->second < 60;
}

// "Z", "+HH:MM", "+HHMM" or "+HH" at `i`.
bool ParseZone(std::string_view s, size_t& i, DateTime* t) {
  if (s[i] == 'Z' || s[i] == 'z') {
    ++i;
    t->utc_offset = 0;
    return true;
  }
  if (s[i] != '+' && s[i] != '-') return false;
  int sign = s[i++] == '-' ? -1 : 1;
  int hours = 0, minutes = 0;
  // The colon and the minutes are optional. "+02:00", "+0200" and "+02" all give 7200, and
  // "-05:30" gives -19800.
  if (!Digits(s, i, 2, &hours)) return false;
  if (i < s.size() && s[i] == ':') ++i;
  if (i < s.size()) {
    if (!Digits(s, i, 2, &minutes)) return false;
  }
  if (hours > 23 || minutes > 59) return false;
  t->utc_offset = sign * (hours * 3600 + minutes * 60);
  return true;
}

std::optional<DateTime> ParseIso(std::string_view s) {
  DateTime t;
  size_t i = 0;
  // A colon in the third position marks a bare time such as "14:30". It must fill the whole text,
  // and the result has no date.
  if (s.size() >= 3 && s[2] == ':') {  // a time of day
    t.has_date = false;
    if (!ParseClock(s, i, &t) || i != s.size()) return std::nullopt;
    return t;
  }
  if (!Digits(s, i, 4, &t.year) || i >= s.size() || s[i++] != '-' || !Digits(s, i, 2, &t.month) ||
      i >= s.size() || s[i++] != '-' || !Digits(s, i, 2, &t.day) || !ValidDate(t)) {
    return std::nullopt;
  }
  // Text that ends after the day, as "2024-05-01", is a date with no time.
  if (i == s.size()) {
    t.has_time = false;
    return t;
  }
  if (s[i] != 'T' && s[i] != 't' && s[i] != ' ') return std::nullopt;
  ++i;
  if (!ParseClock(s, i, &t)) return std::nullopt;
  // Anything after the clock must be a zone that ends the text, so "2024-05-01T14:30:00Z" passes
  // and other trailing text fails.
  if (i < s.size() && !ParseZone(s, i, &t)) return std::nullopt;
  if (i != s.size()) return std::nullopt;
  return t;
}

// Unix seconds of 0001-01-01 and 9999-12-31 23:59:59, the years a date can show.
constexpr double kFirstUnix = -62135596800.0, kLastUnix = 253402300799.0;

std::optional<DateTime> AsDateTime(const Value& v) {
  if (v.IsInt()) {
    // Integers are Unix seconds and count as times only within the years a date can show.
    if (v.AsInt() < kFirstUnix || v.AsInt() > kLastUnix) return std::nullopt;
    return DateTimeFromUnix(v.AsInt());
  }
  if (v.IsDouble()) {
    double d = v.AsDouble();
    if (!std::isfinite(d) || d < kFirstUnix || d >= kLastUnix) return std::nullopt;
    // Flooring keeps the microseconds non-negative. For example, -1.5 becomes second -2 plus
    // 500000 microseconds, which is 1969-12-31 23:59:58.5.
    double whole = std::floor(d);
    return DateTimeFromUnix(static_cast<std::int64_t>(whole), static_cast<int>((d - whole) * 1e6));
  }
  if (v.IsString()) return ParseIso(v.AsString());
  return std::nullopt;
}

Result<Value> Date(const FilterArgs& a) {
  std::optional<DateTime> t = AsDateTime(a.input);
  if (!t) return Value("");
  // A missing or empty argument falls back to the name DATE_FORMAT, which FormatDate resolves. Any
  // other argument is turned into text by py::Str.
  std::string format = a.param != nullptr ? py::Str(*a.param) : "DATE_FORMAT";
  if (format.empty()) format = "DATE_FORMAT";
  Result<std::string> text = FormatDate(format, *t);
  if (!text.ok()) {
    // A time character on a date without time is reported as an error, while a date character on a
    // bare time renders as empty text. For example, "2024-05-01" with "H" errors, and "14:30" with
    // the default format gives "".
    if (!t->has_date) return Value("");  // a time of day has no date to show
    return FilterError("date", text.error().message);
  }
  return Value(std::move(text).value());
}

// time shows only the time characters; a format with others shows nothing.
Result<Value> Time(const FilterArgs& a) {
  std::optional<DateTime> t = AsDateTime(a.input);
  if (!t) return Value("");
  std::string format = a.param != nullptr ? py::Str(*a.param) : "TIME_FORMAT";
  if (format.empty()) format = "TIME_FORMAT";
  // The test looks only at the format, so a format containing "Y" renders nothing even for a full
  // date and time.
  if (!OnlyTimeCharacters(format)) return Value("");
  Result<std::string> text = FormatDate(format, *t);
  // Date characters were already excluded, so this fails for a date without time. For example,
  // "2024-05-01" with the default "P" gives "".
  if (!text.ok()) return Value("");  // a date without time
  return Value(std::move(text).value());
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  // Rounds toward negative infinity: FloorDiv(-7, 2) is -4, where plain division gives -3.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Leap days in the years [y1, y2), as Python's calendar.leapdays.
std::int64_t LeapDays(std::int64_t y1, std::int64_t y2) {
  // After the shift, each count covers the multiples up to each end. LeapDays(2021, 2025) counts
  // 2024 and returns 1.
  --y1;
  --y2;
  return (FloorDiv(y2, 4) - FloorDiv(y1, 4)) - (FloorDiv(y2, 100) - FloorDiv(y1, 100)) +
         (FloorDiv(y2, 400) - FloorDiv(y1, 400));
}

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

std::int64_t UnixMicros(const DateTime& t) {
  return UnixSeconds(t) * 1000000 + (t.has_time ? t.microsecond : 0);
}

// "4 days, 6 hours": the time from `d` to `now` in at most two adjacent units.
std::string TimeSince(const DateTime& d, const DateTime& now) {
  std::int64_t leapdays = LeapDays(d.year, now.year);
  // One leap day is taken back if the start year is leap, or one is added if only the end year is.
  // The remaining leap days are removed from the span, so whole years come out as multiples of 365
  // days.
  if (leapdays != 0) {
    if (IsLeap(d.year)) {
      --leapdays;
    } else if (IsLeap(now.year)) {
      ++leapdays;
    }
  }
  // From 2021-01-01 to 2025-01-01 the span is 1461 days and leapdays is 1. That leaves 1460 days,
  // which gives "4 years".
  std::int64_t delta = UnixMicros(now) - UnixMicros(d) - leapdays * 86400LL * 1000000;
  // A future date gives a negative difference, which then shows as "0 minutes".
  std::int64_t since = FloorDiv(delta, 1000000);
  struct Chunk {
    std::int64_t seconds;
    const char* singular;
    const char* plural;
  };
  // A month is a fixed 30 days and a year 365, not calendar lengths.
  static constexpr Chunk kChunks[] = {
      {60LL * 60 * 24 * 365, "year", "years"},
      {60LL * 60 * 24 * 30, "month", "months"},
      {60LL * 60 * 24 * 7, "week", "weeks"},
      {60LL * 60 * 24, "day", "days"},
      {60LL * 60, "hour", "hours"},
      {60, "minute", "minutes"},
  };
  auto unit = [](std::int64_t count, const Chunk& c) {
    return fmt::format("{}{}{}", count, kNbsp, count == 1 ? c.singular : c.plural);
  };
  std::string zero = fmt::format("0{}minutes", kNbsp);
  if (since <= 0) return zero;
  // The scan below skips the leading units that do not fit even once. Running off the end means
  // the span is under a minute.
  size_t i = 0;
  while (i < std::size(kChunks) && since / kChunks[i].seconds == 0) ++i;
  if (i == std::size(kChunks)) return zero;
  std::string out;
  // At most two units are written, and the second only when it is non-zero. 90000 seconds give "1
  // day, 1 hour", while 86460 give just "1 day".
  for (int depth = 0; i < std::size(kChunks) && depth < 2; ++i, ++depth) {
    std::int64_t count = since / kChunks[i].seconds;
    if (count == 0) break;
    if (!out.empty()) out += ", ";
    out += unit(count, kChunks[i]);
    since -= count * kChunks[i].seconds;
  }
  return out;
}

DateTime Now(bool zoned) {
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  // Splits the clock into whole seconds and the microsecond remainder.
  DateTime t = DateTimeFromUnix(micros / 1000000, static_cast<int>(micros % 1000000));
  // A zoned input gets a now with offset zero, so both sides compare as zoned.
  if (zoned) t.utc_offset = 0;
  return t;
}

Filter Since(std::string name, bool until) {
  return [name, until](const FilterArgs& a) -> Result<Value> {
    if (!py::Truthy(a.input)) return Value("");
    std::optional<DateTime> d = AsDateTime(a.input);
    // A bare time of day is refused just like text that is not a time.
    if (!d || !d->has_date)
      return FilterError(name, fmt::format("{} is not a date", py::Repr(a.input)));
    std::optional<DateTime> now;
    // A falsy argument is treated like no argument, and the current time is used.
    if (a.param != nullptr && py::Truthy(*a.param)) {
      now = AsDateTime(*a.param);
      if (!now || !now->has_date)
        return FilterError(name, fmt::format("{} is not a date", py::Repr(*a.param)));
    } else {
      now = Now(d->has_time && d->utc_offset.has_value());
    }
    // A date counts from midnight; a time with a zone cannot be compared with one without.
    auto zoned = [](const DateTime& t) { return t.has_time && t.utc_offset.has_value(); };
    // Both operands go through UnixMicros, which subtracts any offset. A mixed pair renders
    // nothing rather than an error.
    if (zoned(*d) != zoned(*now)) return Value("");
    // timeuntil swaps the operands, so a future date gives a positive span.
    return Value(until ? TimeSince(*now, *d) : TimeSince(*d, *now));
  };
}

}  // namespace

void RegisterDateFilters(FilterRegistry& r) {
  // All four take an optional argument and use kPlain, so AddBuiltin does not mark their results
  // safe.
  AddBuiltin(r, "date", Arg::kOptional, Safety::kPlain, Date);
  AddBuiltin(r, "time", Arg::kOptional, Safety::kPlain, Time);
  AddBuiltin(r, "timesince", Arg::kOptional, Safety::kPlain, Since("timesince", false));
  AddBuiltin(r, "timeuntil", Arg::kOptional, Safety::kPlain, Since("timeuntil", true));
}

}  // namespace tmpl::filters
