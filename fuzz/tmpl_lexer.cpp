// The template lexer and the expression lexer on any text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tmpl/lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = "fuzz.html";
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const tmpl::SourceMap source(text, &file);
  auto tokens = tmpl::LexTemplate(source);
  if (!tokens) return 0;
  // Only the non-text tokens go on to the expression lexer, with their offsets so positions stay
  // relative to the whole input.
  for (const tmpl::RawToken& token : tokens.value()) {
    if (token.kind == tmpl::RawKind::kText) continue;
    auto words = tmpl::LexExpression(token.text, token.offset, source);
    if (words) {
      // The offset and text of each expression token are resolved through the source map.
      for (const tmpl::Tok& tok : words.value()) source.At(tok.offset, tok.text);
    }
  }
  return 0;
}
