// Template parsing on any text: a parsed tree or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "template_root.h"
#include "tmpl/template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = tmpl::ParseString(text, "fuzz.html", quorvel::fuzz::TemplateRoot());
  return 0;
}
