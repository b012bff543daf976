// Case mappings of one character to several ("ß" -> "SS"); empty for the others.
#pragma once

#include <string_view>

namespace tmpl::text {

std::u32string_view SpecialUpper(char32_t c);
std::u32string_view SpecialTitle(char32_t c);

}  // namespace tmpl::text
