#include "logger/line_format.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quorvel::logger {
namespace {

const LogTime kTime{2024, 3, 7, 9, 5, 2, 41};

TEST(LineFormatTest, LayoutPerLevel) {
  struct Case {
    Level level;
    std::string expected;
  } cases[] = {
      {Level::kCritical, "\x1b[35m2024-03-07 09:05:02.041 \u25b6 CRIT 001\x1b[0m msg\n"},
      {Level::kError, "\x1b[31m2024-03-07 09:05:02.041 \u25b6 ERRO 001\x1b[0m msg\n"},
      {Level::kWarning, "\x1b[33m2024-03-07 09:05:02.041 \u25b6 WARN 001\x1b[0m msg\n"},
      {Level::kNotice, "\x1b[32m2024-03-07 09:05:02.041 \u25b6 NOTI 001\x1b[0m msg\n"},
      // INFO has no colour sequence but still the reset.
      {Level::kInfo, "2024-03-07 09:05:02.041 \u25b6 INFO 001\x1b[0m msg\n"},
      {Level::kDebug, "\x1b[36m2024-03-07 09:05:02.041 \u25b6 DEBU 001\x1b[0m msg\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatLine(c.level, kTime, 1, "msg"), c.expected) << LevelTag(c.level);
  }
}

// NO_COLOR: neither the colour nor the reset sequence, at every level.
TEST(LineFormatTest, WithoutColour) {
  for (Level level : {Level::kCritical, Level::kError, Level::kNotice, Level::kInfo}) {
    EXPECT_EQ(FormatLine(level, kTime, 1, "msg", /*colour=*/false),
              fmt::format("2024-03-07 09:05:02.041 \u25b6 {} 001 msg\n", LevelTag(level)));
  }
}

TEST(LineFormatTest, RecordNumberIsLowerHexPaddedToThree) {
  struct Case {
    std::uint64_t number;
    std::string hex;
  } cases[] = {{1, "001"}, {26, "01a"}, {255, "0ff"}, {4096, "1000"}, {0xabcde, "abcde"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FormatLine(Level::kInfo, kTime, c.number, "x"),
              "2024-03-07 09:05:02.041 \u25b6 INFO " + c.hex + "\x1b[0m x\n");
  }
}

TEST(LineFormatTest, LineBreaks) {
  std::string head = "2024-03-07 09:05:02.041 \u25b6 INFO 002\x1b[0m ";
  // A message that ends with a line break gets no second one.
  EXPECT_EQ(FormatLine(Level::kInfo, kTime, 2, "a\n"), head + "a\n");
  // Continuation lines carry no header.
  EXPECT_EQ(FormatLine(Level::kInfo, kTime, 2, "a:\n b\n c"), head + "a:\n b\n c\n");
  EXPECT_EQ(FormatLine(Level::kInfo, kTime, 2, ""), head + "\n");
}

TEST(LineFormatTest, FieldsAreZeroPadded) {
  LogTime t{987, 12, 31, 23, 59, 59, 999};
  EXPECT_EQ(FormatLine(Level::kInfo, t, 3, "m"),
            "0987-12-31 23:59:59.999 \u25b6 INFO 003\x1b[0m m\n");
}

TEST(LineFormatTest, LevelNames) {
  EXPECT_EQ(LevelFromName("debug"), Level::kDebug);
  EXPECT_EQ(LevelFromName("info"), Level::kInfo);
  EXPECT_EQ(LevelFromName("notice"), Level::kNotice);
  EXPECT_EQ(LevelFromName("warning"), Level::kWarning);
  EXPECT_EQ(LevelFromName("error"), Level::kError);
  // Exact, case-sensitive; CRITICAL alone cannot be selected.
  for (const char* other : {"Debug", "DEBUG", "critical", "", "x"}) {
    EXPECT_EQ(LevelFromName(other), Level::kInfo) << other;
  }
}

}  // namespace
}  // namespace quorvel::logger
