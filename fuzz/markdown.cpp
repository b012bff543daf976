// Markdown rendering without highlighting on any text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "markdown/markdown.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  quorvel::markdown::RenderMarkdown(text, false, "");
  return 0;
}
