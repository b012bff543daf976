/*
 * Byte-level string helpers: ShortenStringLeft keeps a string's tail, and ReplaceAllText
 * substitutes a substring in one scan.
 */
#include "helper/string.h"

namespace quorvel::helper {

std::string ShortenStringLeft(std::string_view str, int num) {
  if (num <= 4) return {};
  size_t size = static_cast<size_t>(num);
  if (str.size() <= size) return std::string(str);
  // For example, num 6 and "abcdefgh" keep the last 3 bytes, giving "...fgh".
  return "..." + std::string(str.substr(str.size() - (size - 3)));
}

std::string ReplaceAllText(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  // An empty `from` ends the loop at once, so the text comes back unchanged. Each search resumes
  // after the last match: "aaa" with "aa" replaced changes only once.
  for (size_t pos = text.find(from); pos != std::string_view::npos && !from.empty();
       pos = text.find(from, copied)) {
    out.append(text, copied, pos - copied);
    out.append(to);
    copied = pos + from.size();
  }
  out.append(text, copied);
  return out;
}

}  // namespace quorvel::helper
