#include "markdown/smartypants.h"

#include <cctype>
#include <utility>
#include <vector>

#include "markdown/tree.h"

namespace quorvel::markdown {
namespace {

bool IsBlank(char32_t c) {
  return c == 0 || c == ' ' || c == '\t' || c == '\n' || c == 0xA0;
}

bool IsDigit(char32_t c) {
  return c >= '0' && c <= '9';
}

// Letters, digits and "_" (and, to be safe, anything outside ASCII) continue a word.
bool IsWordChar(char32_t c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

// After these a quote opens: a blank, an opening bracket, a dash, another opening quote.
bool OpensQuote(char32_t c) {
  return IsBlank(c) || c == '(' || c == '[' || c == '{' || c == '<' || c == '-' || c == 0x2013 ||
         c == 0x2014 || c == 0x201C || c == 0x2018 || c == 0xAB;
}

char32_t DecodeAt(std::string_view text, size_t pos, size_t* length) {
  auto lead = static_cast<unsigned char>(text[pos]);
  size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (lead < 0x80 || pos + n > text.size()) {
    *length = 1;
    return lead;
  }
  char32_t c = lead & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) c = (c << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  *length = n;
  return c;
}

char32_t FirstChar(std::string_view text) {
  size_t length;
  return text.empty() ? 0 : DecodeAt(text, 0, &length);
}

char32_t LastChar(std::string_view text) {
  if (text.empty()) return 0;
  size_t start = text.size() - 1;
  while (start > 0 && text.size() - start < 4 &&
         (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  size_t length;
  return DecodeAt(text, start, &length);
}

bool EqualsNoCase(std::string_view text, size_t pos, std::string_view lower) {
  if (pos + lower.size() > text.size()) return false;
  for (size_t i = 0; i < lower.size(); ++i) {
    char c = text[pos + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// The characters a rule starts with.
bool IsTrigger(char c) {
  return c == '"' || c == '\'' || c == '-' || c == '.' || c == '(' || (c >= '0' && c <= '9');
}

// One pass over a text; the HTML is only written once a rule applies.
class Rewriter {
 public:
  Rewriter(std::string_view text, char32_t before, char32_t after, std::string& out)
      : text_(text), before_(before), after_(after), out_(out) {}

  bool Rewrite() {
    for (pos_ = 0; pos_ < text_.size();) {
      if (!IsTrigger(text_[pos_]) || !TryRule()) ++pos_;
    }
    if (!changed_) return false;
    AppendEscapedHtml(text_.substr(copied_), out_);
    return true;
  }

 private:
  char32_t CharBefore(size_t pos) const {
    return pos == 0 ? before_ : LastChar(text_.substr(0, pos));
  }
  char32_t CharAt(size_t pos) const {
    return pos >= text_.size() ? after_ : FirstChar(text_.substr(pos));
  }

  // Writes the text passed over since the last rule, then the rule's HTML.
  void Emit(std::string_view html, size_t consumed) {
    AppendEscapedHtml(text_.substr(copied_, pos_ - copied_), out_);
    out_ += html;
    pos_ += consumed;
    copied_ = pos_;
    changed_ = true;
  }

  bool TryRule() {
    switch (text_[pos_]) {
      case '"':
        return Quote("&ldquo;", "&rdquo;");
      case '\'':
        return Quote("&lsquo;", "&rsquo;");
      case '-':
        return Dash();
      case '.':
        return Ellipsis();
      case '(':
        return Symbol();
      default:
        return Fraction();
    }
  }

  bool Quote(std::string_view open, std::string_view close) {
    char32_t previous = CharBefore(pos_);
    char32_t next = CharAt(pos_ + 1);
    bool opens = (OpensQuote(previous) || (opened_at_ + 1 == pos_ && pos_ > 0)) && !IsBlank(next);
    // '90s: an apostrophe for left-out digits, not an opening quote.
    if (opens && text_[pos_] == '\'' && IsDigit(next) && IsDigit(CharAt(pos_ + 2)) &&
        !IsDigit(CharAt(pos_ + 3))) {
      opens = false;
    }
    if (opens) opened_at_ = pos_;
    Emit(opens ? open : close, 1);
    return true;
  }

  bool Dash() {
    if (text_.compare(pos_, 3, "---") == 0) {
      Emit("&mdash;", 3);
      return true;
    }
    if (text_.compare(pos_, 2, "--") == 0) {
      Emit("&ndash;", 2);
      return true;
    }
    return false;
  }

  bool Ellipsis() {
    if (text_.compare(pos_, 3, "...") == 0) {
      Emit("&hellip;", 3);
      return true;
    }
    if (text_.compare(pos_, 5, ". . .") == 0) {
      Emit("&hellip;", 5);
      return true;
    }
    return false;
  }

  // (c) (r) (tm), but not as a call or an index after a name ("fix(c):", "sizeof(tm)"), and
  // not as the third of an enumeration "(a), (b) or (c)".
  bool Symbol() {
    if (IsWordChar(CharBefore(pos_))) return false;
    if (EqualsNoCase(text_, pos_, "(c)")) {
      if (FollowsEnumeration()) return false;
      Emit("&copy;", 3);
    } else if (EqualsNoCase(text_, pos_, "(r)")) {
      Emit("&reg;", 3);
    } else if (EqualsNoCase(text_, pos_, "(tm)")) {
      Emit("&trade;", 4);
    } else {
      return false;
    }
    return true;
  }

  // "(b)" stands earlier in the same text.
  bool FollowsEnumeration() const {
    std::string_view earlier = text_.substr(0, pos_);
    return earlier.find("(b)") != std::string_view::npos ||
           earlier.find("(B)") != std::string_view::npos;
  }

  // 3/8 -> <sup>3</sup>&frasl;<sub>8</sub>, digits/digits standing alone. A digit, ".", "-" or
  // "/" next to it means a version, a date or a path (v0.11/0.12, 2019-09/2020-12, 1/2/2024),
  // which stays as written.
  bool Fraction() {
    auto joins = [](char32_t c) { return IsWordChar(c) || c == '/' || c == '.' || c == '-'; };
    if (joins(CharBefore(pos_))) return false;
    size_t slash = pos_;
    while (slash < text_.size() && IsDigit(static_cast<unsigned char>(text_[slash]))) ++slash;
    if (slash >= text_.size() || text_[slash] != '/') return false;
    size_t end = slash + 1;
    while (end < text_.size() && IsDigit(static_cast<unsigned char>(text_[end]))) ++end;
    if (end == slash + 1 || joins(CharAt(end))) return false;
    std::string html = "<sup>";
    html.append(text_, pos_, slash - pos_);
    html += "</sup>&frasl;<sub>";
    html.append(text_, slash + 1, end - slash - 1);
    html += "</sub>";
    Emit(html, end - pos_);
    return true;
  }

  std::string_view text_;
  char32_t before_;
  char32_t after_;
  std::string& out_;
  size_t pos_ = 0;
  size_t copied_ = 0;  // text_ before this is written to out_
  size_t opened_at_ = std::string_view::npos;
  bool changed_ = false;
};

bool MayApply(std::string_view text) {
  for (char c : text) {
    if (IsTrigger(c)) return true;
  }
  return false;
}

// The text of an inline in the paragraph's flow, as SmartyPants sees its neighbours.
struct Segment {
  cmark_node* node;  // a text node to rewrite, or null for context only
  std::string_view text;
};

bool IsAutolink(cmark_node* link) {
  cmark_node* child = cmark_node_first_child(link);
  if (child == nullptr || cmark_node_next(child) != nullptr ||
      cmark_node_get_type(child) != CMARK_NODE_TEXT) {
    return false;
  }
  std::string_view url = cmark_node_get_url(link);
  std::string_view text = Literal(child);
  auto is = [&](std::string_view prefix) {
    return url.size() == prefix.size() + text.size() && url.substr(0, prefix.size()) == prefix &&
           url.substr(prefix.size()) == text;
  };
  return is("") || is("mailto:") || is("http://");
}

// Elements whose text is code or data, never typography.
bool IsRawElement(std::string_view name) {
  static constexpr std::string_view kNames[] = {"code", "kbd",    "samp",  "tt",       "var",
                                                "pre",  "script", "style", "textarea", "math"};
  for (std::string_view raw : kNames) {
    if (name.size() == raw.size() && EqualsNoCase(name, 0, raw)) return true;
  }
  return false;
}

// The number of raw elements open after the inline HTML `tag`, given `depth` before it.
int RawDepthAfter(std::string_view tag, int depth) {
  if (tag.size() < 3 || tag[0] != '<') return depth;
  const bool closing = tag[1] == '/';
  size_t begin = closing ? 2 : 1;
  size_t end = begin;
  while (end < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[end])) != 0)) ++end;
  if (!IsRawElement(tag.substr(begin, end - begin))) return depth;
  if (closing) return depth > 0 ? depth - 1 : 0;
  return tag.substr(tag.size() - 2) == "/>" ? depth : depth + 1;
}

// The segments of the inlines below `container`, in order. Emphasis nests as deep as the
// input makes it, so the walk keeps its own stack: one entry per open inline, holding the
// next child to visit and whether its texts may be rewritten.
void CollectSegments(cmark_node* container, std::vector<Segment>& segments) {
  struct Level {
    cmark_node* next;
    bool rewrite;
  };
  std::vector<Level> stack{{cmark_node_first_child(container), true}};
  int raw_depth = 0;  // raw code elements open at this point
  while (!stack.empty()) {
    cmark_node* node = stack.back().next;
    if (node == nullptr) {
      stack.pop_back();
      continue;
    }
    const bool rewrite = stack.back().rewrite;
    stack.back().next = cmark_node_next(node);
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_TEXT:
        segments.push_back({rewrite && raw_depth == 0 ? node : nullptr, Literal(node)});
        break;
      case CMARK_NODE_CODE:
        segments.push_back({nullptr, Literal(node)});
        break;
      case CMARK_NODE_SOFTBREAK:
      case CMARK_NODE_LINEBREAK:
        segments.push_back({nullptr, "\n"});
        break;
      case CMARK_NODE_HTML_INLINE:
        // Tags are transparent ("<b>"x"</b>" quotes as "x"), but the text of raw code
        // elements is left as written.
        raw_depth = RawDepthAfter(Literal(node), raw_depth);
        break;
      case CMARK_NODE_IMAGE:
        stack.push_back({cmark_node_first_child(node), false});  // alt text is plain text
        break;
      case CMARK_NODE_LINK:
        stack.push_back({cmark_node_first_child(node), rewrite && !IsAutolink(node)});
        break;
      default:
        stack.push_back({cmark_node_first_child(node), rewrite});
    }
  }
}

void RewriteInlines(cmark_node* container, std::vector<Segment>& segments,
                    std::vector<std::pair<cmark_node*, std::string>>& rewrites) {
  segments.clear();
  rewrites.clear();
  CollectSegments(container, segments);
  for (size_t i = 0; i < segments.size(); ++i) {
    const Segment& segment = segments[i];
    if (segment.node == nullptr || !MayApply(segment.text)) continue;
    char32_t before = 0;
    for (size_t k = i; k-- > 0;) {
      if (!segments[k].text.empty()) {
        before = LastChar(segments[k].text);
        break;
      }
    }
    char32_t after = 0;
    for (size_t k = i + 1; k < segments.size(); ++k) {
      if (!segments[k].text.empty()) {
        after = FirstChar(segments[k].text);
        break;
      }
    }
    std::string html;
    if (SmartyPantsHtml(segment.text, before, after, html)) {
      rewrites.emplace_back(segment.node, std::move(html));
    }
  }
  // Only now: the segments point into the literals of the nodes replaced here.
  for (const auto& [node, html] : rewrites) ReplaceNode(node, NewRawInline(html));
}

}  // namespace

bool SmartyPantsHtml(std::string_view text, char32_t before, char32_t after, std::string& out) {
  return Rewriter(text, before, after, out).Rewrite();
}

void ApplySmartyPants(cmark_node* root) {
  std::vector<cmark_node*> containers = CollectBlocks(
      root, [](cmark_node* n) { return HoldsInlines(n); },
      [](cmark_node* n) { return !HoldsInlines(n); });
  std::vector<Segment> segments;
  std::vector<std::pair<cmark_node*, std::string>> rewrites;
  for (cmark_node* container : containers) RewriteInlines(container, segments, rewrites);
}

}  // namespace quorvel::markdown
