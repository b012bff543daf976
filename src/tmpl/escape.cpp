#include "tmpl/escape.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace tmpl {
namespace {

// The replacement of each byte; empty for bytes written as they are.
constexpr std::array<std::string_view, 256> kReplacements = [] {
  std::array<std::string_view, 256> t{};
  t['&'] = "&amp;";
  t['<'] = "&lt;";
  t['>'] = "&gt;";
  t['"'] = "&quot;";
  t['\''] = "&#39;";
  return t;
}();

// Whether any of 8 bytes is one of & < > " ': eight at a time, as most text has none.
bool HasSpecial(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  auto zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  return (zero_byte(w ^ (kOnes * '&')) | zero_byte(w ^ (kOnes * '<')) |
          zero_byte(w ^ (kOnes * '>')) | zero_byte(w ^ (kOnes * '"')) |
          zero_byte(w ^ (kOnes * '\''))) != 0;
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    // Find the next special character; long texts go eight bytes at a time, short ones
    // (most values) are faster byte by byte.
    const char* q = p;
    if (end - q >= 32) {
      std::uint64_t w;
      while (end - q >= 8 && (std::memcpy(&w, q, 8), !HasSpecial(w))) q += 8;
    }
    while (q < end && kReplacements[static_cast<unsigned char>(*q)].empty()) ++q;
    out.append(p, q - p);
    if (q == end) break;
    out.append(kReplacements[static_cast<unsigned char>(*q)]);
    p = q + 1;
  }
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  AppendEscaped(out, text);
  return out;
}

}  // namespace tmpl
