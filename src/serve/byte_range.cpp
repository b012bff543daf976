#include "serve/byte_range.h"

#include <strings.h>

#include <limits>
#include <optional>

#include "serve/header_text.h"

namespace quorvel::serve {
namespace {

constexpr off_t kMaxOffset = std::numeric_limits<off_t>::max();

// A position of decimal digits only; one beyond any file saturates, so it still compares
// as past the end.
std::optional<off_t> ParsePosition(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  off_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    int digit = c - '0';
    value = value > (kMaxOffset - digit) / 10 ? kMaxOffset : value * 10 + digit;
  }
  return value;
}

}  // namespace

RangeAnswer ParseRange(std::string_view header, off_t size) {
  using Kind = RangeAnswer::Kind;
  constexpr std::string_view kUnit = "bytes=";
  header = TrimBlanks(header);
  if (header.size() < kUnit.size() || strncasecmp(header.data(), kUnit.data(), kUnit.size()) != 0) {
    return {};
  }
  std::string_view range_set = TrimBlanks(header.substr(kUnit.size()));
  // Several ranges could make an answer many times the file: the whole file instead.
  size_t dash = range_set.find('-');
  if (range_set.find(',') != std::string_view::npos || dash == std::string_view::npos) return {};
  std::string_view first_text = TrimBlanks(range_set.substr(0, dash));
  std::string_view last_text = TrimBlanks(range_set.substr(dash + 1));

  if (first_text.empty()) {  // "-N": the last N bytes
    std::optional<off_t> suffix = ParsePosition(last_text);
    if (!suffix) return {};
    if (*suffix == 0 || size == 0) return {Kind::kUnsatisfiable};
    off_t length = std::min(*suffix, size);
    return {Kind::kPart, size - length, length};
  }
  std::optional<off_t> first = ParsePosition(first_text);
  std::optional<off_t> last =
      last_text.empty() ? std::optional<off_t>(kMaxOffset) : ParsePosition(last_text);
  if (!first || !last || *last < *first) return {};
  if (*first >= size) return {Kind::kUnsatisfiable};
  off_t end = std::min(*last, size - 1);
  return {Kind::kPart, *first, end - *first + 1};
}

}  // namespace quorvel::serve
