// What the template harnesses leave out: inputs that name a template by path. The engine
// would read that file (absolute or outside the working directory: /dev/zero, /proc/...),
// which tests the machine, not the parser.
#pragma once

#include <string_view>

namespace quorvel::fuzz {

inline bool NamesTemplateFiles(std::string_view text) {
  if (text.find('/') == std::string_view::npos) return false;
  for (std::string_view tag : {"include", "extends", "import", "from"}) {
    if (text.find(tag) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace quorvel::fuzz
