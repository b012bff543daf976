#include "progress/bar.h"

#include <fmt/format.h>

#include "helper/string.h"

namespace quorvel::progress {

std::string BarText(int current, int total) {
  int filled = total > 0 ? kBarWidth * current / total : 0;
  std::string bar(kBarWidth, '-');
  for (int i = 0; i < filled && i < kBarWidth; ++i) bar[static_cast<size_t>(i)] = '=';
  if (filled > 0 && filled < kBarWidth) bar[static_cast<size_t>(filled - 1)] = '>';
  bar.front() = '[';
  bar.back() = ']';
  return bar;
}

std::string BarLine(std::string_view category, int current, int total, std::string_view description,
                    int terminal_width) {
  return fmt::format("{:>15}: {:3d}/{:3d} {} {}", helper::ShortenStringLeft(category, 15), current,
                     total, BarText(current, total),
                     helper::ShortenStringLeft(description, terminal_width - 80));
}

std::string Screen::Erase() {
  std::string out;
  out.reserve(static_cast<size_t>(rows_) * 8);
  for (int i = 0; i < rows_; ++i) out += "\x1b[1A\x1b[2K";
  rows_ = 0;
  return out;
}

std::string Screen::Redraw(const std::vector<std::string>& lines) {
  std::string out = Erase();
  for (const std::string& line : lines) {
    out += line;
    out += '\n';
    rows_ += RowsOf(line);
  }
  return out;
}

// A line of exactly `width` columns still takes one row: the terminal wraps only when the
// next character arrives, and the line break comes first. Columns are counted as UTF-8
// characters, since a description may hold any text.
int Screen::RowsOf(std::string_view line) const {
  if (width_ <= 0) return 1;
  int columns = 0;
  for (char c : line) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
  }
  return columns == 0 ? 1 : (columns + width_ - 1) / width_;
}

}  // namespace quorvel::progress
