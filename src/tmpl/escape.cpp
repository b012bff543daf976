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

constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = !kReplacements[c].empty();
  return t;
}();

#if defined(__SSE2__)
// One bit for each of 16 bytes that needs escaping.
unsigned SpecialMask(__m128i v) {
  const __m128i hit = _mm_or_si128(
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')),
                                _mm_cmpeq_epi8(v, _mm_set1_epi8('<'))),
                   _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')),
                                _mm_cmpeq_epi8(v, _mm_set1_epi8('"')))),
      _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

// The first byte of [p, end) that needs escaping, or end. Sixteen bytes at a time where
// the processor allows (most text has nothing to escape), the short rest byte by byte.
const char* FindSpecial(const char* p, const char* end) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const unsigned mask = SpecialMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    if (mask != 0) return p + __builtin_ctz(mask);
  }
#endif
  while (p < end && !kSpecial[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  const char* q = FindSpecial(p, end);
  if (q == end) {
    out.append(p, text.size());
    return;
  }
  // Size the output once and write into it: appending piece by piece costs more than the
  // escaping itself for the short texts of a page.
  size_t size = text.size();
  for (const char* r = q; r < end; r = FindSpecial(r + 1, end)) {
    size += kReplacements[static_cast<unsigned char>(*r)].size() - 1;
  }
  const size_t start = out.size();
  out.resize(start + size);
  char* w = out.data() + start;
  while (true) {
    std::memcpy(w, p, q - p);
    w += q - p;
    if (q == end) break;
    const std::string_view rep = kReplacements[static_cast<unsigned char>(*q)];
    std::memcpy(w, rep.data(), rep.size());
    w += rep.size();
    p = q + 1;
    q = FindSpecial(p, end);
  }
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  AppendEscaped(out, text);
  return out;
}

}  // namespace tmpl
