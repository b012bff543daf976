// A small content-based language guesser for code blocks without a usable info string.
#pragma once

#include <string_view>

namespace highlight {

// Returns the definition name the code most likely is written in ("Python", "Bash", ...) from
// unambiguous signs (a shebang, "<?php", "<?xml", a doctype, ...), or "" when there is none.
std::string_view GuessLanguage(std::string_view code);

}  // namespace highlight
