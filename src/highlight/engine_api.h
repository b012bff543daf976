// The table of functions of the highlighter plugin, quorvel-highlight.so (engine/): Qt and
// KSyntaxHighlighting are loaded with it, on the first highlighted block, never before.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace highlight {

struct EngineApi {
  // CodeToHtml (highlight.h) for `code` that is valid UTF-8; `plain` writes the code as plain
  // text in the style's frame. Exceptions stay inside the plugin: nullopt instead.
  std::optional<std::string> (*code_to_html)(std::string_view code, std::string_view language,
                                             std::string_view style, bool plain);
};

// The plugin's file and its entry, a C function returning `const EngineApi*`. The entry's
// name carries the table's version: a plugin of an older table is refused, not called.
inline constexpr char kEnginePlugin[] = "quorvel-highlight.so";
inline constexpr char kEngineEntry[] = "quorvel_highlight_engine_v1";

}  // namespace highlight
