#include "progress/bar.h"

#include <gtest/gtest.h>

namespace quorvel::progress {
namespace {

TEST(BarTextTest, Cells) {
  EXPECT_EQ(BarText(0, 10), "[" + std::string(23, '-') + "]");
  EXPECT_EQ(BarText(3, 10), "[=====>" + std::string(17, '-') + "]");
  EXPECT_EQ(BarText(10, 10), "[" + std::string(23, '=') + "]");
  // One cell of 25 is filled: the ">" is then replaced by the opening bracket.
  EXPECT_EQ(BarText(1, 25), "[" + std::string(23, '-') + "]");
  EXPECT_EQ(BarText(24, 25), "[" + std::string(22, '=') + ">]");
}

TEST(BarLineTest, LeftTextBarAndDescription) {
  const std::string bar3 = "[=====>" + std::string(17, '-') + "]";
  const std::string desc50 = "out/blog/2024/a-rather-long-page-name/index.html.x";
  ASSERT_EQ(desc50.size(), 50u);
  struct Case {
    std::string category;
    std::string description;
    int width;
    std::string expected;
  } cases[] = {
      {"image process", "", 80, "  image process:   3/ 10 " + bar3 + " "},
      // Names of 16 bytes or more keep their last 12 bytes.
      {"a very long category", "", 80, "...ong category:   3/ 10 " + bar3 + " "},
      // The description gets the columns beyond 80: 40 on a terminal of 120.
      {"compress", desc50, 120, "       compress:   3/ 10 " + bar3 + " ..." + desc50.substr(13)},
      {"compress", "short.css", 120, "       compress:   3/ 10 " + bar3 + " short.css"},
      {"compress", desc50, 84, "       compress:   3/ 10 " + bar3 + " "},
      // Five bytes of room: "..." and the last two.
      {"compress", desc50, 85, "       compress:   3/ 10 " + bar3 + " ....x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BarLine(c.category, 3, 10, c.description, c.width), c.expected)
        << c.category << " / " << c.description << " / " << c.width;
  }
  EXPECT_EQ(BarLine("web request", 1234, 1234, "", 80).substr(0, 27),
            "    web request: 1234/1234 ");
}

TEST(ScreenTest, EachBlockErasesTheRowsOfThePreviousOne) {
  const std::string up = "\x1b[1A\x1b[2K";
  Screen screen(0);
  EXPECT_EQ(screen.Redraw({"a", "b"}), "a\nb\n");
  EXPECT_EQ(screen.Redraw({"c", "d", "e"}), up + up + "c\nd\ne\n");
  EXPECT_EQ(screen.Erase(), up + up + up);
  EXPECT_EQ(screen.Redraw({"f"}), "f\n");  // nothing left to erase
}

TEST(ScreenTest, WrappedLinesCountTheirRowsWhenTheWidthIsKnown) {
  const std::string up = "\x1b[1A\x1b[2K";
  const std::string fifty_one(51, 'x');
  Screen narrow(40);
  narrow.Redraw({fifty_one, std::string(40, 'y'), ""});
  EXPECT_EQ(narrow.Rows(), 2 + 1 + 1);
  // Columns are characters: 40 two-byte characters fill one row of 40.
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "\xc3\xa9";
  narrow.Redraw({wide});
  EXPECT_EQ(narrow.Rows(), 1);
  // Without a known width every line is one row.
  Screen unknown(0);
  unknown.Redraw({fifty_one});
  EXPECT_EQ(unknown.Erase(), up);
}

}  // namespace
}  // namespace quorvel::progress
