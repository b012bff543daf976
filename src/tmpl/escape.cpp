#include "tmpl/escape.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// How many bytes the replacement of each byte adds.
constexpr std::array<std::uint8_t, 256> kExtra = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (!kReplacements[c].empty()) t[c] = static_cast<std::uint8_t>(kReplacements[c].size() - 1);
  }
  return t;
}();

// Each replacement padded to 8 bytes, so that writing one is a single fixed-size copy.
constexpr std::array<std::array<char, 8>, 256> kPadded = [] {
  std::array<std::array<char, 8>, 256> t{};
  for (int c = 0; c < 256; ++c) {
    for (size_t i = 0; i < kReplacements[c].size(); ++i) t[c][i] = kReplacements[c][i];
  }
  return t;
}();

// Whether any of 8 bytes is one of & < > " '.
bool HasSpecial(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  auto zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  return (zero_byte(w ^ (kOnes * '&')) | zero_byte(w ^ (kOnes * '<')) |
          zero_byte(w ^ (kOnes * '>')) | zero_byte(w ^ (kOnes * '"')) |
          zero_byte(w ^ (kOnes * '\''))) != 0;
}

#if defined(__SSE2__)
// One bit for each of 16 bytes that needs escaping.
unsigned SpecialMask(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hit =
      _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')),
                                             _mm_cmpeq_epi8(v, _mm_set1_epi8('<'))),
                                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')),
                                             _mm_cmpeq_epi8(v, _mm_set1_epi8('"')))),
                   _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

// The first byte of text that needs escaping, or text.size(). Most text has none, so the
// search reads many bytes at a time: 16 with SSE2, 8 for short texts, and the last bytes
// again with the ones before them rather than one by one.
size_t FindSpecial(std::string_view text) {
  const char* p = text.data();
  const size_t n = text.size();
#if defined(__SSE2__)
  if (n >= 16) {
    size_t i = 0;
    for (; n - i > 16; i += 16) {
      if (const unsigned mask = SpecialMask(p + i)) return i + __builtin_ctz(mask);
    }
    // The bytes before i are clean, so a hit in the last 16 is past them.
    if (const unsigned mask = SpecialMask(p + n - 16)) return n - 16 + __builtin_ctz(mask);
    return n;
  }
#endif
  if (n >= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, p, 8);
    std::memcpy(&tail, p + n - 8, 8);
    if (!HasSpecial(head) && !HasSpecial(tail)) return n;
  }
  size_t i = 0;
  while (i < n && kExtra[static_cast<unsigned char>(p[i])] == 0) ++i;
  return i;
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view text) {
  const size_t first = FindSpecial(text);
  if (first == text.size()) {
    out.append(text);
    return;
  }
  // Size the output once and write into it byte by byte: appending piece by piece costs
  // more than the escaping itself for the short texts of a page.
  size_t size = text.size();
  for (size_t i = first; i < text.size(); ++i) size += kExtra[static_cast<unsigned char>(text[i])];
  const size_t start = out.size();
  out.resize(start + size + 8);  // room for the last padded replacement
  char* w = out.data() + start;
  std::memcpy(w, text.data(), first);
  w += first;
  for (size_t i = first; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (kExtra[c] == 0) {
      *w++ = static_cast<char>(c);
    } else {
      std::memcpy(w, kPadded[c].data(), 8);
      w += kExtra[c] + 1;
    }
  }
  out.resize(start + size);
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  AppendEscaped(out, text);
  return out;
}

}  // namespace tmpl
