// The two lexers of the engine: the template lexer cuts a source into text, variable
// ("{{ }}") and tag ("{% %}") tokens, dropping comments and turning verbatim sections into
// text; the expression lexer cuts the inside of a variable or tag into words, numbers,
// strings and operators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tmpl/location.h"
#include "tmpl/result.h"

namespace tmpl {

// Turns byte offsets of one source into lines and columns.
class SourceMap {
 public:
  SourceMap(std::string_view source, const std::string* file);
  Loc At(size_t offset, std::string_view near) const;
  const std::string* file() const { return file_; }
  std::string_view source() const { return source_; }

 private:
  std::string_view source_;
  const std::string* file_;
  std::vector<size_t> line_starts_;
};

enum class RawKind : std::uint8_t { kText, kVar, kTag };

struct RawToken {
  RawKind kind;
  std::string_view text;  // the text, or the trimmed inside of a variable or tag
  size_t offset;          // where `text` starts in the source
};

Result<std::vector<RawToken>> LexTemplate(const SourceMap& sm);

enum class TokKind : std::uint8_t { kIdent, kInt, kFloat, kString, kOp, kEnd };

struct Tok {
  TokKind kind = TokKind::kEnd;
  std::string_view text;  // as written (strings with their quotes)
  size_t offset = 0;      // in the source
  std::string str;        // a string literal's value
  std::int64_t i = 0;
  double d = 0;

  bool Is(TokKind k, std::string_view t) const { return kind == k && text == t; }
  bool IsOp(std::string_view t) const { return Is(TokKind::kOp, t); }
  bool IsWord(std::string_view t) const { return Is(TokKind::kIdent, t); }
};

// The tokens of `content` (found at `offset` in the source), closed by a kEnd token.
Result<std::vector<Tok>> LexExpression(std::string_view content, size_t offset,
                                       const SourceMap& sm);

}  // namespace tmpl
