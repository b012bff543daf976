/*
 * Turns plain text into HTML with links. Urlize decodes the UTF-8 text to code points and splits
 * it into alternating runs of separators and words, handing each word to UrlizeWord. UrlizeWord
 * moves wrapping brackets and trailing punctuation out with TrimPunctuation, then tries the
 * http(s) test, the bare-domain test and the e-mail test in that order. The first test that
 * matches builds the href through SmartUrlQuote or IdnaEncode. A word that matches none, or whose
 * e-mail domain fails IDNA, is written as plain text, escaped when autoescape is on and the input
 * is not marked safe.
 */
#include "tmpl/filters/urlize.h"

#include <fmt/format.h>

#include <vector>

#include "tmpl/escape.h"
#include "tmpl/filters/html_entities.h"
#include "tmpl/filters/unicode.h"
#include "tmpl/filters/url_quote.h"

namespace tmpl::text {
namespace {

// URLs and bare domains longer than this many code points are not linked; e-mail addresses are not
// held to this limit.
constexpr size_t kMaxUrlLength = 2048;
constexpr std::u32string_view kTrailingPunctuation = U".,:;!";

bool IsSeparator(char32_t c) {
  return IsSpace(c) || c == '<' || c == '>' || c == '"' || c == '\'';
}

char32_t AsciiLower(char32_t c) {
  return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// Only `s` is folded, so `prefix` must be given in lowercase ASCII.
bool StartsWithNoCase(std::u32string_view s, std::u32string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(s[i]) != prefix[i]) return false;
  }
  return true;
}

size_t Count(std::u32string_view s, char32_t c) {
  size_t n = 0;
  for (char32_t x : s) n += x == c;
  return n;
}

// "http://" or "https://", an optional '[', then a word character.
bool IsSimpleUrl(std::u32string_view s) {
  size_t i;
  if (StartsWithNoCase(s, U"http://")) {
    i = 7;
  } else if (StartsWithNoCase(s, U"https://")) {
    i = 8;
  } else {
    return false;
  }
  if (i < s.size() && s[i] == '[') ++i;
  return i < s.size() && IsWord(s[i]);
}

// "www." anything, or a bare domain ending in one of the classic top-level domains,
// optionally followed by a path ("example.com/page").
bool IsBareDomain(std::u32string_view s) {
  if (StartsWithNoCase(s, U"www.")) return true;
  if (StartsWithNoCase(s, U"http") || s.empty() || !IsWord(s[0])) return false;
  static constexpr std::u32string_view kDomains[] = {U"com", U"edu", U"gov", U"int",
                                                     U"mil", U"net", U"org"};
  // Starting at 2 leaves a label of at least two characters before the dot, and the bound leaves
  // three after it: "ab.com" (size 6) matches at dot 2.
  for (size_t dot = 2; dot + 4 <= s.size(); ++dot) {
    if (s[dot - 1] == '@') return false;  // no '@' before the domain
    if (s[dot] != '.') continue;
    std::u32string_view tld = s.substr(dot + 1, 3);
    bool known = false;
    for (std::u32string_view d : kDomains) {
      if (StartsWithNoCase(tld, d)) known = true;
    }
    if (known && (dot + 4 == s.size() || s[dot + 4] == '/')) return true;
  }
  return false;
}

bool IsEmail(std::u32string_view s) {
  // Exactly one '@', and not at either end.
  if (s.empty() || s.front() == '@' || s.back() == '@' || Count(s, '@') != 1) return false;
  std::u32string_view domain = s.substr(s.find('@') + 1);
  if (domain.size() > 63) return false;  // longest domain label
  return domain.find('.') != std::u32string_view::npos && domain.front() != '.';
}

// Moves brackets and trailing punctuation from `middle` to `lead` and `trail`.
void TrimPunctuation(std::u32string& lead, std::u32string& middle, std::u32string& trail) {
  static constexpr std::pair<char32_t, char32_t> kWrapping[] = {{'(', ')'}, {'[', ']'}};
  // Repeats until a pass moves nothing, since each kind of trimming can expose the other:
  // "(example.com.)" gives lead "(", middle "example.com", trail ".)".
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (auto [opening, closing] : kWrapping) {
      if (!middle.empty() && middle.front() == opening) {
        middle.erase(0, 1);
        lead += opening;
        trimmed = true;
      }
      // A closing bracket stays when the brackets inside are balanced with it.
      if (!middle.empty() && middle.back() == closing &&
          Count(middle, closing) == Count(middle, opening) + 1) {
        middle.pop_back();
        // Prepended because trimming works inward from the end, so `trail` keeps the original
        // order.
        trail.insert(trail.begin(), closing);
        trimmed = true;
      }
    }
    // Count the punctuation on the unescaped text, so "&amp;" keeps its ';'.
    std::u32string unescaped = UnescapeHtml(middle);
    size_t punctuation = 0;
    while (punctuation < unescaped.size() &&
           kTrailingPunctuation.find(unescaped[unescaped.size() - 1 - punctuation]) !=
               std::u32string_view::npos) {
      ++punctuation;
    }
    if (punctuation > 0) {
      // The count from the unescaped text is cut from the end of the escaped text: for "a&amp;."
      // the unescaped "a&." counts 1, so only the '.' moves.
      trail.insert(0, middle.substr(middle.size() - punctuation));
      middle.resize(middle.size() - punctuation);
      trimmed = true;
    }
  }
}

std::string Escaped(std::u32string_view s) {
  return EscapeHtml(Encode(s));
}

std::string UrlizeWord(std::u32string_view word, const UrlizeOptions& options) {
  const bool escape = options.autoescape && !options.safe_input;
  auto plain = [&]() { return escape ? Escaped(word) : Encode(word); };
  // Without '.', '@' or ':', none of the three tests can match, so trimming is skipped.
  if (word.find_first_of(U".@:") == std::u32string_view::npos) return plain();
  std::u32string lead, middle(word), trail;
  TrimPunctuation(lead, middle, trail);
  std::string url;
  const char* nofollow = " rel=\"nofollow\"";
  if (middle.size() <= kMaxUrlLength && IsSimpleUrl(middle)) {
    // The href is built from the unescaped text. SmartUrlQuote percent-encodes it, and EscapeHtml
    // in the final format escapes it for the attribute.
    url = SmartUrlQuote(Encode(UnescapeHtml(middle)));
  } else if (middle.size() <= kMaxUrlLength && IsBareDomain(middle)) {
    url = SmartUrlQuote("http://" + Encode(UnescapeHtml(middle)));
  } else if (middle.find(':') == std::u32string::npos && IsEmail(middle)) {
    size_t at = middle.rfind('@');
    std::optional<std::string> domain = IdnaEncode(Encode(middle.substr(at + 1)));
    if (!domain) return plain();  // not a usable domain: plain text
    // Only the domain is converted, to IDNA; the local part is kept as UTF-8 and is not
    // percent-encoded.
    url = "mailto:" + Encode(middle.substr(0, at)) + "@" + *domain;
    nofollow = "";
  }
  if (url.empty()) return plain();
  std::u32string shown = middle;
  // The link text is cut to limit−1 code points plus "…", matching the limit: a limit of 10 on a
  // 20-character URL shows 9 and "…". A limit of 0 or less shows only "…". The href stays whole.
  if (options.trim_limit && static_cast<std::int64_t>(shown.size()) > *options.trim_limit) {
    shown =
        shown.substr(0, static_cast<size_t>(std::max<std::int64_t>(0, *options.trim_limit - 1)));
    shown += U'…';
  }
  auto part = [&](std::u32string_view s) { return escape ? Escaped(s) : Encode(s); };
  return fmt::format("{}<a href=\"{}\"{}>{}</a>{}", part(lead), EscapeHtml(url), nofollow,
                     part(shown), part(trail));
}

}  // namespace

std::string Urlize(std::string_view text, const UrlizeOptions& options) {
  std::u32string s = Decode(text);
  std::string out;
  // Alternating words and runs of separators (blanks, angle brackets, quotes).
  for (size_t i = 0; i < s.size();) {
    size_t j = i;
    // Each piece is a maximal run whose code points agree on being separators: "a <b" gives "a", "
    // <", "b".
    bool separator = IsSeparator(s[i]);
    while (j < s.size() && IsSeparator(s[j]) == separator) ++j;
    std::u32string_view piece = std::u32string_view(s).substr(i, j - i);
    if (separator) {
      out += options.autoescape && !options.safe_input ? Escaped(piece) : Encode(piece);
    } else {
      out += UrlizeWord(piece, options);
    }
    i = j;
  }
  return out;
}

}  // namespace tmpl::text
