// Template parsing on any text: a parsed tree or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "template_root.h"
#include "tmpl/template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const tmpl::Engine engine(quorvel::fuzz::TemplateRoot());
  auto parsed = engine.ParseString(text, "fuzz.html");
  return 0;
}
