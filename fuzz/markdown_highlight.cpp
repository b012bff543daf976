// Markdown rendering with highlighted code blocks on any text. The first byte picks the style
// (a known one, the fallback, an unknown name or none); the rest is the Markdown.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "markdown/markdown.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::string_view kStyles[] = {"monokai", "swapoff", "dracula", "no-such-style", ""};
  const std::string_view style = kStyles[data[0] % std::size(kStyles)];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  quorvel::markdown::RenderMarkdown(text, true, style);
  return 0;
}
