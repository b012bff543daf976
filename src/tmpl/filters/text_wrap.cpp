#include "tmpl/filters/text_wrap.h"

#include <algorithm>
#include <vector>

#include "tmpl/filters/unicode.h"

namespace tmpl::text {
namespace {

// Line ends that split a text into lines (Python's str.splitlines).
bool IsLineBreak(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D || c == 0x1E ||
         c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The blanks that wrapping turns into spaces and splits words on (ASCII only).
bool IsWrapBlank(char32_t c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsBlankChunk(const std::u32string& chunk) {
  return Strip(chunk).empty();
}

// Splits text into lines, each keeping its line end.
std::vector<std::u32string_view> SplitLinesKeepEnds(std::u32string_view s) {
  std::vector<std::u32string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (!IsLineBreak(s[i])) continue;
    size_t end = i + 1;
    if (s[i] == '\r' && end < s.size() && s[end] == '\n') ++end;
    lines.push_back(s.substr(start, end - start));
    start = end;
    i = end - 1;
  }
  if (start < s.size()) lines.push_back(s.substr(start));
  return lines;
}

// Tabs to spaces at columns of 8, then every blank to a space, then chunks: runs of
// spaces and runs of everything else.
std::vector<std::u32string> Chunks(std::u32string_view line) {
  std::u32string munged;
  size_t column = 0;
  for (char32_t c : line) {
    if (c == '\t') {
      size_t spaces = 8 - column % 8;
      munged.append(spaces, ' ');
      column += spaces;
      continue;
    }
    munged += IsWrapBlank(c) ? char32_t{' '} : c;
    column = (c == '\n' || c == '\r') ? 0 : column + 1;
  }
  std::vector<std::u32string> chunks;
  for (size_t i = 0; i < munged.size();) {
    size_t j = i;
    bool space = munged[i] == ' ';
    while (j < munged.size() && (munged[j] == ' ') == space) ++j;
    chunks.emplace_back(munged.substr(i, j - i));
    i = j;
  }
  return chunks;
}

void WrapChunks(std::vector<std::u32string> chunks, size_t width,
                std::vector<std::u32string>& lines) {
  std::reverse(chunks.begin(), chunks.end());
  bool first = true;
  while (!chunks.empty()) {
    std::vector<std::u32string> line;
    size_t length = 0;
    if (!first && IsBlankChunk(chunks.back())) chunks.pop_back();
    while (!chunks.empty() && length + chunks.back().size() <= width) {
      length += chunks.back().size();
      line.push_back(std::move(chunks.back()));
      chunks.pop_back();
    }
    // A word longer than the line goes on a line of its own, unbroken.
    if (!chunks.empty() && chunks.back().size() > width && line.empty()) {
      line.push_back(std::move(chunks.back()));
      chunks.pop_back();
    }
    if (!line.empty() && IsBlankChunk(line.back())) line.pop_back();
    if (!line.empty()) {
      std::u32string joined;
      for (const auto& piece : line) joined += piece;
      lines.push_back(std::move(joined));
      first = false;
    }
  }
}

}  // namespace

std::string Wrap(std::string_view text, int width) {
  std::u32string decoded = Decode(text);
  std::vector<std::u32string> lines;
  for (std::u32string_view line : SplitLinesKeepEnds(decoded)) {
    WrapChunks(Chunks(line), static_cast<size_t>(width), lines);
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += Encode(lines[i]);
  }
  return out;
}

}  // namespace tmpl::text
