// Template parsing on any text: a parsed tree or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "guard.h"
#include "tmpl/template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (quorvel::fuzz::NamesTemplateFiles(text)) return -1;
  auto parsed = tmpl::ParseString(text, "fuzz.html");
  return 0;
}
