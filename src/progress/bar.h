// The text of the progress display: one line per category, and the block of lines that
// replaces the previous one on the terminal.
//
// Pure functions and a small value type; the redraw thread of progress.cpp is their only
// caller in the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::progress {

// Cells of a bar: "[", "=" for done cells with ">" as the last of them, "-" for the rest,
// "]". `total` is at least 1.
inline constexpr int kBarWidth = 25;
std::string BarText(int current, int total);

// One line without its line break: "%15s: %3d/%3d", the bar, and the description cut to
// terminal_width - 80 bytes (nothing when that leaves 4 or fewer).
std::string BarLine(std::string_view category, int current, int total, std::string_view description,
                    int terminal_width);

// What the display has on the screen, so that the next block can replace it.
class Screen {
 public:
  // `width` is the terminal's width when it could be read, otherwise 0: lines are then taken
  // to fit on one row each.
  explicit Screen(int width) : width_(width) {}

  // The text that erases the rows drawn last time (cursor up one row and clear it, once per
  // row) and draws `lines`, each followed by a line break.
  std::string Redraw(const std::vector<std::string>& lines);
  // The text that erases the rows drawn last time, leaving the cursor where they began.
  std::string Erase();

  int Rows() const { return rows_; }

 private:
  int RowsOf(std::string_view line) const;

  int width_;
  int rows_ = 0;
};

}  // namespace quorvel::progress
