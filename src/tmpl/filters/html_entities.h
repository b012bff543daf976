// Named HTML character references ("amp;" -> '&') and unescaping of HTML text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tmpl::text {

// The character a reference name stands for ("amp;", "copy", "eacute;").
std::optional<char32_t> LookupEntity(std::string_view name);

// Replaces character references (&amp; &#233; &#xE9;) with the characters they stand
// for, as browsers read text; unknown references stay as they are.
std::u32string UnescapeHtml(std::u32string_view s);

}  // namespace tmpl::text
