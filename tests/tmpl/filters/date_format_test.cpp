/*
 * Checks date formatting against one fixed Unix time and against DateTime values built by hand.
 * FormatUnixTime formats a count of seconds straight to text, while FormatDate formats a DateTime
 * and returns a Result that fails when the format needs a part the value lacks. DateTimeFromUnix
 * and UnixSeconds convert both ways, and the last test checks that the round trip holds before the
 * epoch.
 */
#include "tmpl/filters/date_format.h"

#include <gtest/gtest.h>

namespace tmpl {
namespace {

// 2003-10-07 23:05:09 UTC, a Tuesday.
constexpr std::int64_t kTuesday = 1065567909;

// Builds a value with a date but no time, so any time character in the format makes FormatDate
// fail.
DateTime Date(int year, int month, int day) {
  DateTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.has_time = false;
  return t;
}

TEST(DateFormatTest, FormatCharacters) {
  struct Case {
    const char* format;
    const char* expected;
  };
  const Case cases[] = {
      {"jS F Y H:i", "7th October 2003 23:05"},
      {"D, d M y", "Tue, 07 Oct 03"},
      {"l N b E n m", "Tuesday Oct. oct October 10 10"},
      {"a A f g G h P s u", "p.m. PM 11:05 11 23 11 11:05 p.m. 09 000000"},
      {"c", "2003-10-07T23:05:09"},
      {"r", "Tue, 07 Oct 2003 23:05:09 +0000"},
      {"U w W o z t L", "1065567909 2 41 2003 280 31 False"},
      {"e|O|T|Z|I", "|+0000|UTC|0|0"},
      // A backslash makes the next character literal, even after another backslash.
      {"\\Y\\\\Y \\a\\t", "Y\\Y at"},
      {"DATE_FORMAT", "Oct. 7, 2003"},
      {"SHORT_DATETIME_FORMAT", "10/07/2003 11:05 p.m."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatUnixTime(c.format, kTuesday), c.expected) << c.format;
  }
}

TEST(DateFormatTest, NoonMidnightAndIsoWeekAcrossYears) {
  EXPECT_EQ(FormatUnixTime("P", 0), "midnight");
  EXPECT_EQ(FormatUnixTime("P", 12 * 3600), "noon");
  // 2021-01-03 belongs to ISO week 53 of 2020; 2024-12-30 to week 1 of 2025.
  DateTime t = Date(2021, 1, 3);
  EXPECT_EQ(FormatDate("o-W", t).value(), "2020-53");
  t = Date(2024, 12, 30);
  EXPECT_EQ(FormatDate("o-W L t", t).value(), "2025-1 True 31");
}

TEST(DateFormatTest, ZonesAndPartialValues) {
  DateTime t = DateTimeFromUnix(kTuesday);
  // -16200 seconds is 4 hours 30 minutes behind UTC, printed as -04:30 or -0430; the same
  // wall-clock time then lies later in UTC, so U gives 1065567909 + 16200 = 1065584109.
  t.utc_offset = -16200;
  EXPECT_EQ(FormatDate("c|e|O|Z|r", t).value(),
            "2003-10-07T23:05:09-04:30|UTC-04:30|-0430|-16200|Tue, 07 Oct 2003 23:05:09 -0430");
  EXPECT_EQ(FormatDate("U", t).value(), "1065584109");

  DateTime date = Date(2000, 2, 29);
  // For a date without a time, c prints only the date and U counts from midnight UTC of that day.
  EXPECT_EQ(FormatDate("c U", date).value(), "2000-02-29 951782400");
  EXPECT_FALSE(FormatDate("Y H", date).ok());  // time characters need a time
  DateTime time;
  time.hour = 14;
  time.minute = 30;
  time.has_date = false;
  // With no date, O prints nothing instead of failing, which leaves the trailing blank, while Y
  // fails.
  EXPECT_EQ(FormatDate("H:i O", time).value(), "14:30 ");
  EXPECT_FALSE(FormatDate("Y", time).ok());
}

TEST(DateFormatTest, UnixRoundTripBeforeEpoch) {
  // -86401 is one day and one second before the epoch, so the value falls at 23:59:59 two calendar
  // days back, and converting it back must give the same count.
  DateTime t = DateTimeFromUnix(-86401);
  EXPECT_EQ(FormatDate("Y-m-d H:i:s", t).value(), "1969-12-30 23:59:59");
  EXPECT_EQ(UnixSeconds(t), -86401);
}

}  // namespace
}  // namespace tmpl
