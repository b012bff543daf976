// Text filters: case, padding, cutting, slugs, word counts and wrapping.
#include <string>

#include "tmpl/filters/builtin_support.h"
#include "tmpl/filters/pretty_print.h"
#include "tmpl/filters/py_value.h"
#include "tmpl/filters/string_format.h"
#include "tmpl/filters/text_wrap.h"
#include "tmpl/filters/unicode.h"

namespace tmpl::filters {
namespace {

using text::Decode;
using text::Encode;

// Python's str.center/ljust/rjust: pads with spaces to `width` characters.
Value Pad(const FilterArgs& a, std::int64_t width, char how) {
  // Works in code points, so a multi-byte character counts once toward the width; a width at or
  // below the length, negative widths included, returns the text unchanged.
  std::u32string s = Decode(py::Str(a.input));
  if (width <= static_cast<std::int64_t>(s.size())) return Value(Encode(s));
  size_t pad = static_cast<size_t>(width) - s.size();
  // Left padding is none for ljust and all of it for rjust. Center gives the extra blank to the
  // left only when padding and width are both odd: "ab" to 5 pads 3 with 3 & 5 & 1 = 1, so left =
  // 2 and the result is "  ab "; "abc" to 6 pads 3 with 3 & 6 & 1 = 0, giving " abc  ".
  size_t left = how == 'l'   ? 0
                : how == 'r' ? pad
                             : pad / 2 + (pad & static_cast<size_t>(width) & 1);
  std::u32string out(left, ' ');
  out += s;
  out.append(pad - left, ' ');
  return Value(Encode(out));
}

Filter PadFilter(std::string name, char how) {
  return [name, how](const FilterArgs& a) -> Result<Value> {
    Result<std::int64_t> width = IntArg(name, *a.param);
    if (!width.ok()) return width.error();
    // The cap bounds what one filter call can allocate; any width up to it, negative ones too,
    // goes on to Pad.
    if (width.value() > 1000000) return FilterError(name, "width too large");
    return Pad(a, width.value(), how);
  };
}

// Python's title() followed by Django's repairs: the letter after an apostrophe
// ("don't") and after a digit ("1st") is lower case.
std::u32string TitleCase(std::u32string_view s) {
  // text::Title turns "don't" into "Don'T" and "1st" into "1St"; the two loops below lower those
  // letters back.
  std::u32string t = text::Title(s);
  auto ascii_lower = [](char32_t c) { return c >= 'a' && c <= 'z'; };
  auto ascii_upper = [](char32_t c) { return c >= 'A' && c <= 'Z'; };
  for (size_t i = 0; i + 2 < t.size(); ++i) {
    if (ascii_lower(t[i]) && t[i + 1] == '\'' && ascii_upper(t[i + 2])) {
      t[i + 2] += 'a' - 'A';
      // Jumping past the repaired letter keeps matches from overlapping, as a regular-expression
      // substitution would.
      i += 2;
    }
  }
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    // IsDecimal comes from the Unicode helpers, so any decimal digit, not only 0-9, lowers an
    // ASCII capital after it.
    if (text::IsDecimal(t[i]) && ascii_upper(t[i + 1])) {
      t[i + 1] += 'a' - 'A';
      ++i;
    }
  }
  return t;
}

std::string Slugify(std::string_view value) {
  std::u32string ascii;
  // Compatibility decomposition splits accented letters into a base letter plus combining marks,
  // and dropping every code point from 0x80 up keeps the base: "Café" becomes "Cafe".
  for (char32_t c : text::Nfkd(Decode(value))) {
    if (c < 0x80) ascii += c;
  }
  // Lower case; keep word characters, blanks and hyphens; runs of blanks and hyphens
  // become one hyphen; hyphens and underscores at either end go.
  std::string kept;
  for (char32_t c : ascii) {
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (text::IsWord(c) || text::IsSpace(c) || c == '-') kept += static_cast<char>(c);
  }
  std::string out;
  // Example: "Hello,  World - Now!" is kept as "hello  world - now" and collapses to
  // "hello-world-now".
  for (size_t i = 0; i < kept.size();) {
    char32_t c = static_cast<unsigned char>(kept[i]);
    if (c == '-' || text::IsSpace(c)) {
      while (i < kept.size() &&
             (kept[i] == '-' || text::IsSpace(static_cast<unsigned char>(kept[i]))))
        ++i;
      out += '-';
    } else {
      out += kept[i++];
    }
  }
  // Underscores are word characters kept inside but trimmed at the ends: "_a_b_" gives "a_b"; text
  // made only of hyphens and underscores gives "".
  size_t b = out.find_first_not_of("-_");
  if (b == std::string::npos) return "";
  size_t e = out.find_last_not_of("-_");
  return out.substr(b, e - b + 1);
}

std::string PhoneToNumeric(std::string_view value) {
  static constexpr char kDigits[] = "22233344455566677778889999";
  // Lower-casing first lets capitals use the same 26-entry table, indexed by c - 'a'; every other
  // code point, non-ASCII letters included, is written back as UTF-8 unchanged.
  std::u32string lower = text::Lower(Decode(value));
  std::string out;
  for (char32_t c : lower) {
    if (c >= 'a' && c <= 'z') {
      out += kDigits[c - 'a'];
    } else {
      text::AppendUtf8(out, c);
    }
  }
  return out;
}

// Number of whitespace-separated words.
std::int64_t WordCount(std::string_view value) {
  std::int64_t count = 0;
  bool in_word = false;
  for (char32_t c : Decode(value)) {
    bool space = text::IsSpace(c);
    // A word is counted at its first non-blank character after a blank or the start: "  a bb  c"
    // gives 3, and empty or all-blank text gives 0.
    if (!space && !in_word) ++count;
    in_word = !space;
  }
  return count;
}

// Case mapping of pure ASCII text in place, the common case of menus and titles; returns
// false (text unchanged) when the text has other characters, which need the Unicode tables.
bool AsciiCase(char* s, size_t n, bool upper) {
  // Branch-free loops, which the compiler turns into vector code.
  unsigned char bits = 0;
  // OR-ing every byte lets one comparison tell whether any byte has its high bit set, that is,
  // whether the text is pure ASCII.
  for (size_t i = 0; i < n; ++i) bits |= static_cast<unsigned char>(s[i]);
  if (bits >= 0x80) return false;
  const unsigned char first = upper ? 'a' : 'A';
  const char shift = upper ? -32 : 32;
  for (size_t i = 0; i < n; ++i) {
    // Subtracting the range's first letter as an unsigned char makes smaller characters wrap to
    // large values, so one comparison tests the range: for upper, 'q' - 'a' = 16 < 26 becomes 'Q',
    // while 'A' - 'a' wraps to 224 and stays.
    s[i] = static_cast<char>(static_cast<unsigned char>(s[i] - first) < 26 ? s[i] + shift : s[i]);
  }
  return true;
}

// Appends `text` in upper or lower case to `out`.
template <bool kUpper>
void WriteCase(std::string_view text, std::string& out) {
  const size_t start = out.size();
  out.append(text);
  // Only the newly appended part of out is mapped in place; text with any non-ASCII byte is cut
  // back off and written again through the Unicode tables.
  if (AsciiCase(out.data() + start, text.size(), kUpper)) return;
  out.resize(start);
  out += Encode(kUpper ? text::Upper(Decode(text)) : text::Lower(Decode(text)));
}

// lower and upper: the value a filter answers and the text {{ }} writes come from one writer.
template <bool kUpper>
void AddCaseFilter(FilterRegistry& r, std::string_view name, Safety safety) {
  AddBuiltin(r, name, Arg::kNone, safety,
             [](const FilterArgs& a) -> Result<Value> {
               std::string s;
               WriteCase<kUpper>(py::Str(a.input), s);
               return Value(std::move(s));
             },
             {.write_text = WriteCase<kUpper>});
}

}  // namespace

void RegisterStringFilters(FilterRegistry& r) {
  AddBuiltin(r, "addslashes", Arg::kNone, Safety::kKeepsSafe,
             [](const FilterArgs& a) -> Result<Value> {
               std::string out;
               // Scanning bytes is enough: the three escaped characters are ASCII, and no byte of
               // a multi-byte UTF-8 sequence equals them.
               for (char c : py::Str(a.input)) {
                 if (c == '\\' || c == '"' || c == '\'') out += '\\';
                 out += c;
               }
               return Value(std::move(out));
             });
  AddBuiltin(r, "capfirst", Arg::kNone, Safety::kKeepsSafe,
             [](const FilterArgs& a) -> Result<Value> {
               std::u32string s = Decode(py::Str(a.input));
               if (s.empty()) return Value("");
               // Only the first code point is upper-cased; the rest is copied as it stands, so
               // "éCOLE" becomes "ÉCOLE".
               std::u32string out = text::Upper(s.substr(0, 1));
               out += s.substr(1);
               return Value(Encode(out));
             });
  AddBuiltin(r, "center", Arg::kRequired, Safety::kKeepsSafe, PadFilter("center", 'c'));
  AddBuiltin(r, "ljust", Arg::kRequired, Safety::kKeepsSafe, PadFilter("ljust", 'l'));
  AddBuiltin(r, "rjust", Arg::kRequired, Safety::kKeepsSafe, PadFilter("rjust", 'r'));
  // cut keeps a safe input safe unless it removes ';', which may break an entity.
  AddBuiltin(r, "cut", Arg::kRequired, Safety::kPlain, [](const FilterArgs& a) -> Result<Value> {
    Result<std::string> what = TextArg("cut", *a.param);
    if (!what.ok()) return what.error();
    std::string s = py::Str(a.input);
    // An empty cut text is skipped because find of an empty string returns pos itself, and the
    // loop below would never advance.
    if (!what.value().empty()) {
      std::string out;
      size_t pos = 0;
      // Matches are removed left to right without overlap: cutting "aa" from "aaa" leaves "a".
      for (size_t hit; (hit = s.find(what.value(), pos)) != std::string::npos;) {
        out.append(s, pos, hit - pos);
        pos = hit + what.value().size();
      }
      out.append(s, pos);
      s = std::move(out);
    }
    // The result is marked safe only when the input was already safe text and the removed text is
    // not ";".
    return Value(std::move(s), a.input.safe() && a.input.IsString() && what.value() != ";");
  });
  AddCaseFilter<false>(r, "lower", Safety::kKeepsSafe);
  AddCaseFilter<true>(r, "upper", Safety::kPlain);
  AddBuiltin(r, "title", Arg::kNone, Safety::kKeepsSafe, [](const FilterArgs& a) -> Result<Value> {
    return Value(Encode(TitleCase(Decode(py::Str(a.input)))));
  });
  AddBuiltin(r, "make_list", Arg::kNone, Safety::kPlain, [](const FilterArgs& a) -> Result<Value> {
    List chars;
    // Each code point becomes its own one-character string, so "né" gives ["n", "é"] and empty
    // text gives an empty list.
    for (char32_t c : Decode(py::Str(a.input))) chars.emplace_back(Encode(std::u32string(1, c)));
    return Value(std::move(chars));
  });
  AddBuiltin(
      r, "phone2numeric", Arg::kNone, Safety::kKeepsSafe,
      [](const FilterArgs& a) -> Result<Value> { return Value(PhoneToNumeric(py::Str(a.input))); });
  AddBuiltin(r, "slugify", Arg::kNone, Safety::kKeepsSafe,
             [](const FilterArgs& a) -> Result<Value> { return Value(Slugify(py::Str(a.input))); });
  AddBuiltin(r, "wordcount", Arg::kNone, Safety::kPlain, [](const FilterArgs& a) -> Result<Value> {
    return Value(WordCount(py::Str(a.input)));
  });
  AddBuiltin(r, "wordwrap", Arg::kRequired, Safety::kKeepsSafe,
             [](const FilterArgs& a) -> Result<Value> {
               Result<std::int64_t> width = IntArg("wordwrap", *a.param);
               if (!width.ok()) return width.error();
               if (width.value() <= 0) return FilterError("wordwrap", "the width must be positive");
               // Widths above a million are clamped rather than refused, which also keeps the
               // value within int.
               int w = width.value() > 1000000 ? 1000000 : static_cast<int>(width.value());
               return Value(text::Wrap(py::Str(a.input), w));
             });
  AddBuiltin(r, "pprint", Arg::kNone, Safety::kKeepsSafe,
             [](const FilterArgs& a) -> Result<Value> { return Value(py::PrettyFormat(a.input)); });
  AddBuiltin(r, "stringformat", Arg::kRequired, Safety::kKeepsSafe,
             [](const FilterArgs& a) -> Result<Value> {
               // Python's "%" + arg applied to the value; a conversion that does not fit gives "".
               std::string fmt_spec = "%" + py::Str(*a.param);
               return Value(PercentFormat(fmt_spec, a.input).value_or(""));
             });
}

}  // namespace tmpl::filters
