// HTML escaping as the engine does it on output: & < > " ' become
// &amp; &lt; &gt; &quot; &#39;.
#pragma once

#include <string>
#include <string_view>

namespace tmpl {

void AppendEscaped(std::string& out, std::string_view text);
std::string EscapeHtml(std::string_view text);

}  // namespace tmpl
