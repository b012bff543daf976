// The entry of the highlighter plugin: the part of CodeToHtml that needs Qt.
#include <exception>

#include "highlight/engine/html_writer.h"
#include "highlight/engine/repository.h"
#include "highlight/engine_api.h"

namespace highlight {
namespace {

std::optional<std::string> EngineCodeToHtml(std::string_view code, std::string_view language,
                                            std::string_view style, bool plain) {
  try {
    // A plain request passes an invalid, default-constructed definition, so HtmlWriter writes no
    // tokens; otherwise the language or the code chooses one.
    HtmlWriter writer(plain ? KSyntaxHighlighting::Definition() : DefinitionFor(language, code),
                      ThemeForStyle(style));
    std::string html;
    // Only a capacity hint: about three output bytes per input byte, plus room for the frame tags.
    html.reserve(code.size() * 3 + 128);
    writer.Write(code, html);
    return html;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

constexpr EngineApi kEngine{EngineCodeToHtml};

}  // namespace
}  // namespace highlight

// C linkage and default visibility let the loader find the entry by this unmangled name. It
// returns the constant table, which lives as long as the library.
extern "C" __attribute__((visibility("default"))) const void* quorvel_highlight_engine_v1() {
  return &highlight::kEngine;
}
