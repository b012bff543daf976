/*
 * Runs before any Qt code. CodeToHtml checks that the code is strict UTF-8 and measures its
 * longest line to choose plain output. Only then does it reach the engine plugin through
 * engine.Get() and call its table, so invalid input returns nullopt without the plugin.
 */
#include "highlight/highlight.h"

#include <algorithm>

#include "highlight/engine_api.h"
#include "plugin/plugin.h"

namespace highlight {
namespace {

// constinit: the object is initialized at compile time, so it needs no dynamic initialization
// before its first use.
constinit plugin::Plugin<EngineApi> engine(kEnginePlugin, kEngineEntry, "syntax highlighting");

// Strict UTF-8 (no overlong forms, surrogates or code points past U+10FFFF). Anything else
// would come out of the Qt round trip altered.
bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;  // bounds of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      // E0 needs a second byte of at least A0 (no overlong form), and ED at most 9F (no
      // surrogates). F0 needs at least 90, and F4 at most 8F, which caps at U+10FFFF. C0, C1 and
      // F5 and above reach the else.
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // A sequence cut short by the end of the text fails before its second byte is read.
    if (i + length > text.size()) return false;
    auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return false;
    for (size_t k = 2; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

size_t LongestLine(std::string_view code) {
  size_t longest = 0;
  while (!code.empty()) {
    // When there is no '\n', npos is clamped to the size, so the last line counts: "ab\ncde" gives
    // 3.
    size_t end = std::min(code.find('\n'), code.size());
    longest = std::max(longest, end);
    code.remove_prefix(std::min(end + 1, code.size()));
  }
  return longest;
}

std::optional<std::string> CodeToHtml(std::string_view code, std::string_view language,
                                      std::string_view style) {
  if (!IsValidUtf8(code)) return std::nullopt;
  // A single line over 10240 bytes makes the whole block plain, though the plugin is still loaded.
  const bool plain = LongestLine(code) > kMaxHighlightedLine;
  return engine.Get().code_to_html(code, language, style, plain);
}

}  // namespace highlight
