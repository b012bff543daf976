/*
 * Rewrites Markdown source before cmark-gfm parses it, then puts the hidden pieces back into the
 * parsed tree. PrepareSource makes line endings LF, then replaces chosen backslash escapes,
 * character references and intra-word runs of "*" with private-use characters from a MarkerPool.
 * It records each marker's source form and literal in PreparedSource::hidden. After parsing,
 * RestoreSourceForms runs first and restores source forms in code and raw HTML; RestoreLiterals
 * runs after the typography and restores literals everywhere else. UnusedMarker finds a
 * private-use character that is neither in the text nor a marker.
 */
#include "markdown/source.h"

#include <optional>
#include <utility>
#include <vector>

#include <utf8proc.h>

#include "markdown/tree.h"

namespace quorvel::markdown {
namespace {

// cmark's idea of a character that is neither blank nor punctuation.
bool IsWordChar(utf8proc_int32_t c) {
  if (c < 0) return true;  // an undecodable byte, which cmark reads as U+FFFD
  if (c < 0x80) {
    // ASCII blanks and the four ASCII punctuation ranges are not word characters; every other
    // ASCII character is.
    return c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r' &&
           !(c >= 0x21 && c <= 0x2F) && !(c >= 0x3A && c <= 0x40) && !(c >= 0x5B && c <= 0x60) &&
           !(c >= 0x7B && c <= 0x7E);
  }
  // Outside ASCII, space separators and every punctuation category end a word, and any other
  // category continues one.
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
      return false;
    default:
      return true;
  }
}

// When the bytes at `pos` do not decode, `c` ends up -1, which IsWordChar counts as a word
// character.
utf8proc_int32_t CodePointAt(std::string_view text, size_t pos) {
  utf8proc_int32_t c = -1;
  utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                   static_cast<utf8proc_ssize_t>(text.size() - pos), &c);
  return c;
}

// Needs `pos > 0`. Steps back over at most three continuation bytes to reach the lead byte;
// decoding within `text.substr(0, pos)` keeps it from reading past `pos`.
utf8proc_int32_t CodePointBefore(std::string_view text, size_t pos) {
  size_t start = pos - 1;
  while (start > 0 && pos - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  return CodePointAt(text.substr(0, pos), start);
}

// CommonMark's line endings are LF, CR LF and a lone CR: all become LF.
std::string NormalizeLineEndings(std::string_view source) {
  std::string text;
  text.reserve(source.size());
  for (size_t pos = 0; pos < source.size();) {
    size_t cr = source.find('\r', pos);
    if (cr == std::string_view::npos) cr = source.size();
    text.append(source.substr(pos, cr - pos));
    if (cr == source.size()) break;
    text += '\n';
    pos = cr + 1;
    if (pos < source.size() && source[pos] == '\n') ++pos;
  }
  return text;
}

std::string Encode(char32_t c) {
  utf8proc_uint8_t buffer[4];
  auto length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buffer);
  return std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(length));
}

// Private-use characters absent from the text, one per distinct hidden piece of source.
class MarkerPool {
 public:
  // Marks every private-use character already in the text as used so that no marker collides with
  // it. Those characters are all three bytes long and start with 0xEE or 0xEF, so other bytes are
  // skipped without decoding.
  MarkerPool(std::string_view text, std::unordered_map<char32_t, HiddenText>& hidden)
      : used_(kLast - kFirst + 1), hidden_(hidden) {
    for (size_t pos = 0; pos < text.size(); ++pos) {
      auto byte = static_cast<unsigned char>(text[pos]);
      if (byte != 0xEE && byte != 0xEF) continue;
      utf8proc_int32_t c = CodePointAt(text, pos);
      if (c >= static_cast<utf8proc_int32_t>(kFirst) && c <= static_cast<utf8proc_int32_t>(kLast)) {
        used_[static_cast<size_t>(c) - kFirst] = true;
      }
    }
  }

  // The marker of `source`, UTF-8 encoded; empty when all 6400 are taken.
  const std::string& For(std::string_view source, std::string_view literal) {
    // Equal pieces share one marker, so two "\-" cost one character. When the pool is exhausted,
    // the empty entry stays cached, so later calls for that piece return empty too.
    auto [entry, inserted] = encoded_.try_emplace(std::string(source));
    if (!inserted) return entry->second;
    while (next_ <= kLast && used_[next_ - kFirst]) ++next_;
    if (next_ > kLast) return entry->second;
    // This mapping is what Swap later reads to put the piece back.
    hidden_.emplace(next_, HiddenText{std::string(source), std::string(literal)});
    entry->second = Encode(next_++);
    return entry->second;
  }

 private:
  static constexpr char32_t kFirst = 0xE000;
  static constexpr char32_t kLast = 0xF8FF;
  std::vector<bool> used_;
  char32_t next_ = kFirst;
  std::unordered_map<std::string, std::string> encoded_;
  std::unordered_map<char32_t, HiddenText>& hidden_;
};

// The characters the typography acts on; written as an escape or an entity they are literal.
bool IsTypographic(char32_t c) {
  return c == '"' || c == '\'' || c == '-' || c == '.' || c == '(' || c == ')' || c == '/' ||
         (c >= '0' && c <= '9');
}

bool IsAsciiPunctuation(char c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

// The length of the entity at `pos` ("&quot;", "&#45;", "&#x27;") and the ASCII character it
// writes, or 0 when there is none that the typography acts on.
size_t TypographicEntity(std::string_view text, size_t pos, char* written) {
  // An entity longer than 12 bytes up to its ";" is not looked at.
  size_t semicolon = text.find(';', pos);
  if (semicolon == std::string_view::npos || semicolon - pos > 12) return 0;
  std::string_view body = text.substr(pos + 1, semicolon - pos - 1);
  unsigned long value = 0;
  if (body.size() >= 2 && body[0] == '#') {
    const bool hex = body[1] == 'x' || body[1] == 'X';
    std::string_view digits = body.substr(hex ? 2 : 1);
    // Capping the digits at 6 hex or 7 decimal keeps `value` small enough that it cannot overflow.
    if (digits.empty() || digits.size() > (hex ? 6u : 7u)) return 0;
    for (char c : digits) {
      int digit = c >= '0' && c <= '9'          ? c - '0'
                  : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                : -1;
      if (digit < 0) return 0;
      value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
    }
  } else {
    static const std::pair<std::string_view, char> kNamed[] = {
        {"quot", '"'}, {"QUOT", '"'}, {"apos", '\''}, {"period", '.'},
        {"lpar", '('}, {"rpar", ')'}, {"sol", '/'},
    };
    for (const auto& [name, c] : kNamed) {
      if (body == name) value = static_cast<unsigned char>(c);
    }
  }
  // An unknown name leaves `value` at 0, which is not typographic. For example, "&#x27;" gives
  // 0x27, the apostrophe, with length 6.
  if (!IsTypographic(static_cast<char32_t>(value))) return 0;
  *written = static_cast<char>(value);
  return semicolon - pos + 1;
}

}  // namespace

// The pool is created on the first hide, so a text with nothing to hide is never scanned for
// markers, and its normalized text is returned as is.
PreparedSource PrepareSource(std::string_view source) {
  PreparedSource prepared{NormalizeLineEndings(source), {}};
  const std::string& text = prepared.text;
  std::string out;
  size_t copied = 0;
  std::optional<MarkerPool> pool;
  auto hide = [&](size_t begin, size_t end, std::string_view literal) {
    if (!pool) {
      pool.emplace(text, prepared.hidden);
      out.reserve(text.size() + 64);
    }
    // `text` refers to prepared.text, which is replaced only after the loop, so views taken here
    // stay valid while the pool copies them.
    const std::string& marker =
        pool->For(std::string_view(text).substr(begin, end - begin), literal);
    if (marker.empty()) return;  // every marker is taken: left as written
    out.append(text, copied, begin - copied);
    out += marker;
    copied = end;
  };
  for (size_t pos = text.find_first_of("\\&*"); pos != std::string::npos;
       pos = text.find_first_of("\\&*", pos)) {
    if (text[pos] == '\\') {
      if (pos + 1 < text.size() && IsTypographic(static_cast<unsigned char>(text[pos + 1]))) {
        hide(pos, pos + 2, std::string_view(text).substr(pos + 1, 1));
      }
      // Skipping both characters of an escaped ASCII punctuation keeps "\*" out of the star runs
      // and keeps "\\" from escaping the character after it.
      pos += pos + 1 < text.size() && IsAsciiPunctuation(text[pos + 1]) ? 2 : 1;
    } else if (text[pos] == '&') {
      char written;
      size_t length = TypographicEntity(text, pos, &written);
      if (length > 0) hide(pos, pos + length, std::string_view(&written, 1));
      pos += length > 0 ? length : 1;
    } else {
      // A run of stars that ends the text has nothing after it, so it cannot be intra-word and the
      // scan stops.
      size_t end = text.find_first_not_of('*', pos);
      if (end == std::string::npos) break;
      // "2*3*4" has a word character on both sides of each star, so both are hidden and cmark
      // cannot read "*3*" as emphasis. In "a **b**" the space before the run keeps it as written.
      if (pos > 0 && IsWordChar(CodePointBefore(text, pos)) && IsWordChar(CodePointAt(text, end))) {
        for (size_t star = pos; star < end; ++star) hide(star, star + 1, "*");
      }
      pos = end;
    }
  }
  if (copied > 0) {
    out.append(text, copied);
    prepared.text = std::move(out);
  }
  return prepared;
}

std::string UnusedMarker(const PreparedSource& source) {
  // Searches from the top of the range down, the opposite end from where the pool starts handing
  // out markers.
  for (char32_t c = 0xF8FF; c >= 0xE000; --c) {
    std::string marker = Encode(c);
    if (source.hidden.count(c) == 0 && source.text.find(marker) == std::string::npos) {
      return marker;
    }
  }
  return "";
}

namespace {

// The source form is for code and raw HTML, the literal for text, URLs, titles and info strings,
// and the escaped literal for HTML the passes wrote.
enum class Form { kSource, kLiteral, kEscapedLiteral };

// `value` with every marker swapped for its piece in `form`; false when it holds none.
bool Swap(const char* value, const PreparedSource& source, Form form, std::string& swapped) {
  if (value == nullptr) return false;
  std::string_view text(value);
  // Each marker starts with 0xEE or 0xEF, so finding either byte locates a candidate.
  size_t pos = text.find_first_of("\xEE\xEF");
  if (pos == std::string_view::npos) return false;
  swapped.clear();
  size_t copied = 0;
  bool changed = false;
  for (; pos != std::string_view::npos; pos = text.find_first_of("\xEE\xEF", pos + 1)) {
    auto found = source.hidden.find(static_cast<char32_t>(CodePointAt(text, pos)));
    // A private-use character that was already in the text is not a marker and stays.
    if (found == source.hidden.end()) continue;
    swapped.append(text, copied, pos - copied);
    const HiddenText& piece = found->second;
    if (form == Form::kSource) {
      swapped += piece.source;
    } else if (form == Form::kLiteral) {
      swapped += piece.literal;
    } else {
      AppendEscapedHtml(piece.literal, swapped);
    }
    copied = pos + 3;  // every private-use character is three bytes long
    changed = true;
  }
  swapped.append(text, copied);
  return changed;
}

template <class Visit>
void ForEachNode(cmark_node* root, Visit visit) {
  cmark_iter* iter = cmark_iter_new(root);
  for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    if (event == CMARK_EVENT_ENTER) visit(cmark_iter_get_node(iter));
  }
  cmark_iter_free(iter);
}

using Getter = const char* (*)(cmark_node*);
using Setter = int (*)(cmark_node*, const char*);

void SwapField(cmark_node* node, Getter get, Setter set, const PreparedSource& source, Form form,
               std::string& swapped) {
  // The field is written only when a marker was swapped, and `swapped` is reused across nodes as a
  // buffer.
  if (Swap(get(node), source, form, swapped)) set(node, swapped.c_str());
}

}  // namespace

void RestoreSourceForms(cmark_node* root, const PreparedSource& source) {
  // With nothing hidden the tree holds no markers, so the walk is skipped.
  if (source.hidden.empty()) return;
  std::string swapped;
  ForEachNode(root, [&](cmark_node* node) {
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_CODE_BLOCK:
        SwapField(node, cmark_node_get_fence_info, cmark_node_set_fence_info, source,
                  Form::kLiteral, swapped);
        // A code block also has a literal body, which takes the source form like code spans and
        // raw HTML.
        [[fallthrough]];
      case CMARK_NODE_CODE:
      case CMARK_NODE_HTML_BLOCK:
      case CMARK_NODE_HTML_INLINE:
        SwapField(node, cmark_node_get_literal, cmark_node_set_literal, source, Form::kSource,
                  swapped);
        break;
      default:
        break;
    }
  });
}

void RestoreLiterals(cmark_node* root, const PreparedSource& source) {
  if (source.hidden.empty()) return;
  std::string swapped;
  ForEachNode(root, [&](cmark_node* node) {
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_TEXT:
        SwapField(node, cmark_node_get_literal, cmark_node_set_literal, source, Form::kLiteral,
                  swapped);
        break;
      // Raw inline HTML from the source already got its source form back, so the only markers left
      // here are in HTML the typography wrote, and they must come out as escaped text, such as
      // "&quot;".
      case CMARK_NODE_HTML_INLINE:  // written by the typography
        SwapField(node, cmark_node_get_literal, cmark_node_set_literal, source,
                  Form::kEscapedLiteral, swapped);
        break;
      case CMARK_NODE_LINK:
      case CMARK_NODE_IMAGE:
        SwapField(node, cmark_node_get_url, cmark_node_set_url, source, Form::kLiteral, swapped);
        SwapField(node, cmark_node_get_title, cmark_node_set_title, source, Form::kLiteral,
                  swapped);
        break;
      case CMARK_NODE_CUSTOM_BLOCK:
      case CMARK_NODE_CUSTOM_INLINE:
        SwapField(node, cmark_node_get_on_enter, cmark_node_set_on_enter, source,
                  Form::kEscapedLiteral, swapped);
        break;
      default:
        break;
    }
  });
}

}  // namespace quorvel::markdown
