/*
 * Removes markup from text by tokenizing it again and again until nothing more comes out.
 * StripTags first refuses long unclosed tags crowded with '<'. It then runs a Stripper over the
 * code points, each time on the previous output, until the count of '<' stops falling or no '<'
 * and '>' remain, for at most kMaxDepth passes. A Stripper keeps text and character and entity
 * references, rewritten to end in ';'. It drops tags, comments, declarations and processing
 * instructions, and inside script or style it keeps everything up to the closing tag as text. Its
 * state is the output buffer, the open raw text element and whether the end-of-input pass is
 * running.
 */
#include "tmpl/filters/strip_tags.h"

#include <algorithm>
#include <optional>

#include "tmpl/filters/unicode.h"

namespace tmpl::text {
namespace {

constexpr size_t kNone = std::u32string_view::npos;
// kMaxDepth bounds both the number of stripping passes and the count of '<' allowed inside one
// long unclosed tag.
constexpr int kMaxDepth = 50;

bool IsAsciiLetter(char32_t c) {
  return IsAsciiAlpha(c);
}
bool IsHexDigit(char32_t c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char32_t AsciiLower(char32_t c) {
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// One tokenizing pass: text and references are kept, markup is dropped. It runs over the
// whole input first as if more could follow, then finishes what was left as the end.
class Stripper {
 public:
  // raw_ only views the text, so the caller's string must outlive the Stripper.
  explicit Stripper(std::u32string_view raw) : raw_(raw), n_(raw.size()) {}

  Result<std::u32string> Run() {
    size_t i = 0;
    // Both passes share i: the second resumes exactly where the first stopped at an incomplete
    // construct, and now resolves it as text.
    for (bool at_end : {false, true}) {
      at_end_ = at_end;
      if (!Pass(i)) return MakeError("striptags", "malformed markup declaration");
    }
    return std::move(out_);
  }

 private:
  // Reading past the end yields 0, which matches no letter or delimiter, so lookahead needs no
  // bounds checks.
  char32_t At(size_t i) const { return i < n_ ? raw_[i] : 0; }
  bool StartsWith(size_t i, std::u32string_view s) const {
    // Clamping i keeps substr from throwing when a lookahead position is past the end.
    return raw_.substr(std::min(i, n_)).substr(0, s.size()) == s;
  }
  size_t Find(char32_t c, size_t from) const { return from >= n_ ? kNone : raw_.find(c, from); }
  void Data(size_t from, size_t to) { out_.append(raw_.substr(from, to - from)); }

  // Processes from `i`; leaves `i` where it stopped. False when the markup is refused.
  bool Pass(size_t& i) {
    while (i < n_) {
      size_t j;
      // Inside script or style only the matching end tag is markup. With none found the pass stops
      // and the final flush is skipped, so the rest of an unclosed raw text element is not output.
      if (!cdata_elem_.empty()) {
        j = FindCdataEnd(i);
        if (j == kNone) break;
      } else {
        j = i;
        while (j < n_ && raw_[j] != '<' && raw_[j] != '&') ++j;
      }
      if (i < j) Data(i, j);
      i = j;
      if (i == n_) break;
      if (raw_[i] == '<') {
        std::optional<size_t> k;
        bool refused = false;
        if (IsAsciiLetter(At(i + 1))) {
          k = ParseStartTag(i);
        } else if (StartsWith(i, U"</")) {
          k = ParseEndTag(i);
        } else if (StartsWith(i, U"<!--")) {
          k = CommentEnd(i);
        } else if (StartsWith(i, U"<?")) {
          k = FindEnd(i + 2);
        } else if (StartsWith(i, U"<!")) {
          k = ParseDeclaration(i, &refused);
          if (refused) return false;
        } else if (i + 1 < n_) {
          out_ += '<';
          k = i + 1;
        } else {
          break;
        }
        if (!k) {
          // In the first pass an unfinished construct stops the pass. At the end it becomes text:
          // through the next '>', else up to the next '<', else only the '<' itself, so "a <b c"
          // comes out unchanged.
          if (!at_end_) break;
          size_t gt = Find('>', i + 1);
          if (gt == kNone) {
            size_t lt = Find('<', i + 1);
            k = lt == kNone ? i + 1 : lt;
          } else {
            k = gt + 1;
          }
          Data(i, *k);
        }
        i = *k;
      } else if (StartsWith(i, U"&#")) {
        size_t end = CharRefEnd(i);
        if (end != kNone) {
          // A character reference is passed on, not decoded, and always closed by ';': "&#65 x"
          // gives "&#65; x", and a ';' that was there is consumed so it is not doubled.
          out_ += U"&#";
          out_.append(raw_.substr(i + 2, end - 1 - (i + 2)));
          out_ += ';';
          i = raw_[end - 1] == ';' ? end : end - 1;
          continue;
        }
        // An unusable "&#" stops the pass. When a ';' follows somewhere, the "&#" is written and
        // skipped first. Otherwise the final pass meets it again, and everything from there on,
        // tags included, is flushed as text.
        if (raw_.substr(i).find(';') != kNone) {
          out_ += U"&#";
          i += 2;
        }
        break;
      } else {  // '&'
        size_t end = EntityRefEnd(i);
        if (end != kNone) {
          // Entity references are likewise rewritten with a closing ';': "&amp x" gives "&amp; x".
          out_ += '&';
          out_.append(raw_.substr(i + 1, end - 1 - (i + 1)));
          out_ += ';';
          i = raw_[end - 1] == ';' ? end : end - 1;
          continue;
        }
        if (IsAsciiLetter(At(i + 1)) || At(i + 1) == '#') {  // an incomplete reference
          // A two-character "&" plus letter or '#' that ends the input loses its '&': a final "&x"
          // is output as "x".
          if (at_end_ && i + 2 == n_) ++i;
          break;
        }
        // A lone '&' is text; as the last character it is left for the flush.
        if (i + 1 < n_) {
          out_ += '&';
          ++i;
        } else {
          break;
        }
      }
    }
    // The final pass writes whatever it stopped short of as text, unless it is inside an unclosed
    // script or style.
    if (at_end_ && i < n_ && cdata_elem_.empty()) {
      Data(i, n_);
      i = n_;
    }
    return true;
  }

  // "</script>" (blanks allowed around the name, any case) closing the raw text element.
  size_t FindCdataEnd(size_t from) const {
    // Matches the name in any case with blanks around it: "</ SCRIPT >" closes script but
    // "</scripts>" does not; the result is the position of the '<'.
    for (size_t i = raw_.find(U"</", from); i != kNone; i = raw_.find(U"</", i + 1)) {
      size_t p = i + 2;
      while (p < n_ && IsSpace(raw_[p])) ++p;
      size_t name = 0;
      while (name < cdata_elem_.size() && p < n_ && AsciiLower(raw_[p]) == cdata_elem_[name])
        ++p, ++name;
      if (name < cdata_elem_.size()) continue;
      while (p < n_ && IsSpace(raw_[p])) ++p;
      if (At(p) == '>') return i;
    }
    return kNone;
  }

  // "&#123;" / "&#x1F;": the end of the reference including the one character after it.
  size_t CharRefEnd(size_t i) const {
    size_t p = i + 2;
    if (At(p) == 'x' || At(p) == 'X') {
      size_t start = ++p;
      while (p < n_ && IsHexDigit(raw_[p])) ++p;
      if (p == start) return kNone;
    } else {
      size_t start = p;
      while (p < n_ && IsAsciiDigit(raw_[p])) ++p;
      if (p == start) return kNone;
    }
    // A reference needs at least one digit followed by a character that is not a hex digit, so
    // "&#12a" and a reference at the very end of the input do not count.
    if (p >= n_ || IsHexDigit(raw_[p])) return kNone;
    return p + 1;
  }

  // "&name;": the end including the one character after the name. The name may hold
  // '-' and '.'; at the end of the input the last of those ends it instead.
  size_t EntityRefEnd(size_t i) const {
    size_t p = i + 1;
    if (!IsAsciiLetter(At(p))) return kNone;
    ++p;
    while (p < n_ &&
           (IsAsciiLetter(raw_[p]) || IsAsciiDigit(raw_[p]) || raw_[p] == '-' || raw_[p] == '.'))
      ++p;
    if (p < n_) return p + 1;
    // At the end of input the last '-' or '.' ends the name: "&amp.x" gives the name "amp" with
    // '.' as the following character, so the output is "&amp;.x".
    for (size_t q = p - 1; q > i + 1; --q) {
      if (raw_[q] == '-' || raw_[q] == '.') return q + 1;
    }
    return kNone;
  }

  std::optional<size_t> FindEnd(size_t from) const {
    size_t gt = Find('>', from);
    if (gt == kNone) return std::nullopt;
    return gt + 1;
  }

  // "--" blanks ">".
  std::optional<size_t> CommentEnd(size_t i) const {
    // The search starts after "<!--", so "<!-->" does not close itself; the closing "--" may have
    // blanks before its '>'.
    for (size_t p = raw_.find(U"--", i + 4); p != kNone; p = raw_.find(U"--", p + 1)) {
      size_t q = p + 2;
      while (q < n_ && IsSpace(raw_[q])) ++q;
      if (At(q) == '>') return q + 1;
    }
    return std::nullopt;
  }

  std::optional<size_t> ParseDeclaration(size_t i, bool* refused) {
    if (StartsWith(i, U"<![")) return MarkedSectionEnd(i, refused);
    std::u32string head;
    // Up to nine characters are lower-cased so that "<!DOCTYPE" matches in any case.
    for (size_t p = i; p < i + 9 && p < n_; ++p) head += AsciiLower(raw_[p]);
    if (head == U"<!doctype") return FindEnd(i + 9);
    return FindEnd(i + 2);  // a bogus comment
  }

  // "<![CDATA[...]]>" and the other marked sections; an unknown keyword is refused.
  std::optional<size_t> MarkedSectionEnd(size_t i, bool* refused) {
    size_t p = i + 3;
    // "<![" at the end is incomplete rather than refused; a non-letter after it refuses the whole
    // input.
    if (p == n_) return std::nullopt;
    if (!IsAsciiLetter(At(p))) {
      *refused = true;
      return std::nullopt;
    }
    size_t name_start = p++;
    while (p < n_ && (IsAsciiLetter(raw_[p]) || IsAsciiDigit(raw_[p]) || raw_[p] == '-' ||
                      raw_[p] == '_' || raw_[p] == '.')) {
      ++p;
    }
    std::u32string name;
    for (size_t k = name_start; k < p; ++k) name += AsciiLower(raw_[k]);
    while (p < n_ && IsSpace(raw_[p])) ++p;
    // Reaching the end before the keyword is judged leaves it incomplete, so an unknown keyword is
    // refused only once something follows it.
    if (p == n_) return std::nullopt;
    int brackets;
    if (name == U"temp" || name == U"cdata" || name == U"ignore" || name == U"include" ||
        name == U"rcdata") {
      brackets = 2;  // ]]>
    } else if (name == U"if" || name == U"else" || name == U"endif") {
      brackets = 1;  // ]>
    } else {
      *refused = true;
      return std::nullopt;
    }
    // The close is "]" blanks "]" blanks ">" for the two-bracket sections and "]" blanks ">" for
    // conditional ones, searched from just after "<![".
    for (size_t b = raw_.find(']', i + 3); b != kNone; b = raw_.find(']', b + 1)) {
      size_t q = b + 1;
      if (brackets == 2) {
        while (q < n_ && IsSpace(raw_[q])) ++q;
        if (At(q) != ']') continue;
        ++q;
      }
      while (q < n_ && IsSpace(raw_[q])) ++q;
      if (At(q) == '>') return q + 1;
    }
    return std::nullopt;
  }

  bool AttrBoundary(size_t p) const {
    char32_t c = raw_[p];
    return c == '\'' || c == '"' || c == '/' || IsSpace(c);
  }

  // One attribute at `q` (name, optional "= value", trailing blanks and lone '/'), or
  // kNone. The value backtracks as a regular expression would when a quote is unclosed.
  size_t AttributeEnd(size_t q) const {
    // An attribute must follow a blank, a quote or '/', so text glued to the tag name never starts
    // one.
    if (q == 0 || q >= n_ || !AttrBoundary(q - 1)) return kNone;
    char32_t first = raw_[q];
    if (IsSpace(first) || first == '/' || first == '>') return kNone;
    size_t r = q + 1;
    while (r < n_ && !IsSpace(raw_[r]) && raw_[r] != '/' && raw_[r] != '=' && raw_[r] != '>') ++r;
    r = ValueEnd(r);
    while (r < n_ && (IsSpace(raw_[r]) || (raw_[r] == '/' && At(r + 1) != '>'))) ++r;
    return r;
  }

  size_t BareValueEnd(size_t p) const {
    while (p < n_ && raw_[p] != '>' && !IsSpace(raw_[p])) ++p;
    return p;
  }

  // The quoted value at `p`, kNone when its quote is unclosed; else a bare value.
  size_t TryValue(size_t p) const {
    char32_t c = At(p);
    if (c == '\'' || c == '"') {
      size_t close = Find(c, p + 1);
      return close == kNone ? kNone : close + 1;
    }
    return BareValueEnd(p);
  }

  size_t ValueEnd(size_t r) const {
    size_t q1 = r;
    while (q1 < n_ && IsSpace(raw_[q1])) ++q1;
    if (At(q1) != '=') return r;
    size_t q2 = q1;
    while (q2 < n_ && raw_[q2] == '=') ++q2;
    size_t q3 = q2;
    while (q3 < n_ && IsSpace(raw_[q3])) ++q3;
    // Several '=' in a row count as one: "a==b" has the value "b".
    size_t end = TryValue(q3);
    if (end == kNone) {
      // With an unclosed quote: after blanks the value is empty and the quote starts the next
      // attribute; after two or more '=' with no blank, the last '=' starts a bare value ("a=='x"
      // gives "='x"); after a single '=' the attribute has no value and the '=' ends the attribute
      // list.
      if (q3 > q2) {
        end = q3 - 1;  // an empty value before the last blank
      } else if (q2 - q1 >= 2) {
        end = BareValueEnd(q2 - 1);  // the last '=' starts a bare value
      } else {
        return r;
      }
    }
    while (end < n_ && IsSpace(raw_[end])) ++end;
    return end;
  }

  bool IsTagNameChar(char32_t c) const {
    // Anything but ASCII whitespace, '/', '>' and NUL belongs to a tag name, quotes included.
    return !(c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == ' ' || c == '/' || c == '>' ||
             c == 0);
  }

  // Where a start tag ends, or nullopt when it may go on past the input.
  std::optional<size_t> WholeStartTagEnd(size_t i) const {
    size_t p = i + 2;
    while (p < n_ && IsTagNameChar(raw_[p])) ++p;
    while (p < n_ && (IsSpace(raw_[p]) || raw_[p] == '/')) ++p;
    for (size_t next; (next = AttributeEnd(p)) != kNone;) p = next;
    while (p < n_ && IsSpace(raw_[p])) ++p;
    char32_t next = At(p);
    // Running out of input, or stopping at a letter, '=' or a '/' not before '>', means the tag
    // may still go on, so the caller treats it as incomplete.
    if (p >= n_) return std::nullopt;
    if (next == '>') return p + 1;
    if (next == '/') {
      if (At(p + 1) == '>') return p + 2;
      return std::nullopt;
    }
    if (IsAsciiLetter(next) || next == '=' || next == '/') return std::nullopt;
    // Any other character ends the tag just before it; ParseStartTag then finds no ">" left and
    // keeps the span as text.
    return p > i ? p : i + 1;
  }

  std::optional<size_t> ParseStartTag(size_t i) {
    std::optional<size_t> endpos = WholeStartTagEnd(i);
    if (!endpos) return endpos;
    size_t k = i + 2;
    while (k < n_ && IsTagNameChar(raw_[k])) ++k;
    // The name's case is folded only to recognise script and style.
    std::u32string tag = Lower(raw_.substr(i + 1, k - i - 1));
    while (k < n_ && (IsSpace(raw_[k]) || (raw_[k] == '/' && At(k + 1) != '>'))) ++k;
    while (k < *endpos) {
      size_t next = AttributeEnd(k);
      if (next == kNone) break;
      k = next;
    }
    std::u32string_view rest =
        Strip(raw_.substr(std::min(k, *endpos), *endpos - std::min(k, *endpos)));
    if (rest != U">" && rest != U"/>") {
      Data(i, *endpos);  // not a tag after all: its text stays
      return endpos;
    }
    // Only a start tag closed by ">" opens raw text mode; "<script/>" does not.
    if (rest == U">" && (tag == U"script" || tag == U"style")) cdata_elem_ = tag;
    return endpos;
  }

  std::optional<size_t> ParseEndTag(size_t i) {
    size_t gt = Find('>', i + 1);
    // Without any '>' ahead, the end tag is incomplete.
    if (gt == kNone) return std::nullopt;
    size_t gtpos = gt + 1;
    // "</" blanks name blanks ">" with a name of letters, digits and "-.:_".
    size_t p = i + 2;
    while (p < n_ && IsSpace(raw_[p])) ++p;
    size_t name_start = p;
    bool proper = IsAsciiLetter(At(p));
    if (proper) {
      ++p;
      while (p < n_ && (IsAsciiLetter(raw_[p]) || IsAsciiDigit(raw_[p]) || raw_[p] == '-' ||
                        raw_[p] == '.' || raw_[p] == ':' || raw_[p] == '_')) {
        ++p;
      }
      size_t name_end = p;
      while (p < n_ && IsSpace(raw_[p])) ++p;
      proper = At(p) == '>';
      if (proper) {
        std::u32string elem;
        for (size_t k = name_start; k < name_end; ++k) elem += AsciiLower(raw_[k]);
        if (!cdata_elem_.empty() && elem != cdata_elem_) {
          Data(i, gtpos);
          return gtpos;
        }
        cdata_elem_.clear();
        return gtpos;
      }
    }
    if (!cdata_elem_.empty()) {
      Data(i, gtpos);
      return gtpos;
    }
    // Outside raw text a malformed end tag is dropped: "</>" vanishes; one not starting with a
    // letter is a bogus comment up to '>'; one with a letter name but extra content, like "</a
    // b>", goes through its '>'.
    if (!IsAsciiLetter(At(i + 2))) {
      if (StartsWith(i, U"</>")) return i + 3;
      return FindEnd(i + 2);  // a bogus comment
    }
    size_t q = i + 3;
    while (q < n_ && IsTagNameChar(raw_[q])) ++q;
    while (q < n_ && (IsSpace(raw_[q]) || (raw_[q] == '/' && At(q + 1) != '>'))) ++q;
    size_t close = Find('>', q);
    return close == kNone ? gtpos : close + 1;
  }

  std::u32string_view raw_;
  size_t n_;
  bool at_end_ = false;
  std::u32string cdata_elem_;  // "script" or "style" while inside one
  // Accumulates across both passes and is moved out by Run.
  std::u32string out_;
};

size_t Count(std::u32string_view s, char32_t c) {
  return static_cast<size_t>(std::count(s.begin(), s.end(), c));
}

}  // namespace

Result<std::string> StripTags(std::string_view html) {
  std::u32string value = Decode(html);
  // Long unclosed tags full of '<' make each pass slow: refuse them.
  for (size_t i = 0; i + 1 < value.size();) {
    if (value[i] == '<' && IsAsciiAlpha(value[i + 1])) {
      size_t j = i + 2;
      while (j < value.size() && value[j] != '>') ++j;
      if (j - (i + 2) >= 1000) {
        if (Count(std::u32string_view(value).substr(i, j - i), '<') >= kMaxDepth) {
          return MakeError("striptags", "too many nested tags");
        }
        i = j;
        continue;
      }
    }
    ++i;
  }
  // Output is fed back in because removing a tag can join text into a new one: "<<b>b>x" gives
  // "<b>x" after one pass and "x" after the next.
  for (int depth = 0; value.find('<') != kNone && value.find('>') != kNone; ++depth) {
    if (depth >= kMaxDepth) return MakeError("striptags", "too many nested tags");
    Result<std::u32string> stripped = Stripper(value).Run();
    if (!stripped.ok()) return stripped.error();
    // A pass that removed no '<' ends the loop, and its input, not its output, is returned.
    if (Count(value, '<') == Count(stripped.value(), '<')) break;
    value = std::move(stripped).value();
  }
  return Encode(value);
}

}  // namespace tmpl::text
