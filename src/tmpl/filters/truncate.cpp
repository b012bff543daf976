#include "tmpl/filters/truncate.h"

#include <algorithm>
#include <vector>

#include "tmpl/filters/unicode.h"

namespace tmpl::text {
namespace {

constexpr std::u32string_view kEllipsis = U"…";
constexpr std::u32string_view kWordsEllipsis = U" …";
constexpr size_t kMaxHtmlLength = 5000000;  // longer HTML is cut before truncating

std::vector<std::u32string_view> SplitWords(std::u32string_view s) {
  std::vector<std::u32string_view> words;
  for (size_t i = 0; i < s.size();) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !IsSpace(s[i])) ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// A piece found by the HTML scanner: a word or character that counts, or markup.
struct Piece {
  size_t end = 0;
  bool counts = false;
  std::u32string_view markup;  // "<...>" when !counts
};

bool IsTagSpace(char32_t c) {
  return IsSpace(c);
}

// The next character or "<...>" run at `pos` (truncation by characters).
bool NextChar(std::u32string_view s, size_t pos, Piece* piece) {
  if (pos >= s.size()) return false;
  if (s[pos] == '<' && pos + 1 < s.size() && s[pos + 1] != '>') {
    size_t close = s.find('>', pos + 1);
    if (close != std::u32string_view::npos) {
      *piece = {close + 1, false, s.substr(pos, close + 1 - pos)};
      return true;
    }
  }
  *piece = {pos + 1, true, {}};
  return true;
}

// The next word (a run of anything but blanks and angle brackets) or "<...>" run at or
// after `pos` (truncation by words).
bool NextWord(std::u32string_view s, size_t pos, Piece* piece) {
  auto word_char = [](char32_t c) { return c != '<' && c != '>' && !IsTagSpace(c); };
  auto find_word = [&](size_t from) -> bool {
    size_t i = from;
    while (i < s.size() && !word_char(s[i])) ++i;
    if (i >= s.size()) return false;
    while (i < s.size() && word_char(s[i])) ++i;
    *piece = {i, true, {}};
    return true;
  };
  size_t i = pos;
  while (i < s.size() && s[i] != '<' && !word_char(s[i])) ++i;
  if (i >= s.size()) return false;
  if (s[i] != '<') return find_word(i);
  size_t close = s.find('>', i + 1);
  if (close == std::u32string_view::npos) return find_word(pos + 1);
  *piece = {close + 1, false, s.substr(i, close + 1 - i)};
  return true;
}

// Reads "<...>" as a tag: whether it closes, its name, whether it closes itself ("<br/>").
// False when it is not a tag ("< b>").
bool ParseTag(std::u32string_view markup, bool* closing, std::u32string* name, bool* self_closing) {
  std::u32string_view inner = markup.substr(1, markup.size() - 2);
  auto try_parse = [&](std::u32string_view body) -> bool {
    // The shortest name after which the rest is "", blanks then "/", or a blank first.
    for (size_t k = 1; k <= body.size(); ++k) {
      if (IsTagSpace(body[k - 1])) return false;
      std::u32string_view rest = body.substr(k);
      size_t blanks = 0;
      while (blanks < rest.size() && IsTagSpace(rest[blanks])) ++blanks;
      if (blanks + 1 == rest.size() && rest.back() == '/') {
        *name = body.substr(0, k);
        *self_closing = true;
        return true;
      }
      if (rest.empty() || IsTagSpace(rest[0])) {
        *name = body.substr(0, k);
        *self_closing = false;
        return true;
      }
    }
    return false;
  };
  if (!inner.empty() && inner[0] == '/' && try_parse(inner.substr(1))) {
    *closing = true;
    return true;
  }
  *closing = false;
  return try_parse(inner);
}

bool IsSinglet(const std::u32string& name) {
  static constexpr std::u32string_view kSinglets[] = {U"br",    U"col",  U"link", U"base", U"img",
                                                      U"param", U"area", U"hr",   U"input"};
  for (std::u32string_view s : kSinglets) {
    if (name == s) return true;
  }
  return false;
}

std::string TruncateHtml(std::u32string text, std::int64_t length, std::int64_t truncate_len,
                         bool words) {
  if (words && length <= 0) return "";
  bool size_limited = false;
  if (text.size() > kMaxHtmlLength) {
    text.resize(kMaxHtmlLength);
    size_limited = true;
  }
  const std::u32string_view ellipsis = words ? kWordsEllipsis : kEllipsis;
  size_t pos = 0, end_text_pos = 0;
  std::int64_t current_len = 0;
  std::vector<std::u32string> open_tags;  // most recent last
  Piece piece;
  while (current_len <= length &&
         (words ? NextWord(text, pos, &piece) : NextChar(text, pos, &piece))) {
    pos = piece.end;
    if (piece.counts) {
      if (++current_len == truncate_len) end_text_pos = pos;
      continue;
    }
    bool closing = false, self_closing = false;
    std::u32string name;
    if (!ParseTag(piece.markup, &closing, &name, &self_closing) || current_len >= truncate_len) {
      continue;
    }
    name = Lower(name);
    if (self_closing || IsSinglet(name)) continue;
    if (closing) {
      // Only the most recently opened tag is closed by an end tag.
      if (!open_tags.empty() && open_tags.back() == name) open_tags.pop_back();
    } else {
      open_tags.push_back(std::move(name));
    }
  }
  if (current_len <= length) {
    if (size_limited) text += ellipsis;
    return Encode(text);
  }
  std::u32string out = text.substr(0, end_text_pos);
  out += ellipsis;
  for (auto it = open_tags.rbegin(); it != open_tags.rend(); ++it) {
    out += U"</" + *it + U">";
  }
  return Encode(out);
}

// Lengths past any text's size all act alike; limiting them keeps length - 1 and
// count + length defined for every argument.
std::int64_t ClampLength(std::int64_t length) {
  constexpr std::int64_t kLimit = std::int64_t{1} << 53;
  return std::clamp(length, -kLimit, kLimit);
}

}  // namespace

std::string TruncateChars(std::string_view s, std::int64_t length) {
  length = ClampLength(length);
  std::u32string text = Nfc(Decode(s));
  const std::int64_t truncate_len = length - 1;  // room for the ellipsis
  std::int64_t count = 0;
  size_t end_index = 0;
  bool end_found = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (CombiningClass(text[i]) != 0) continue;
    ++count;
    if (!end_found && count > truncate_len) {
      end_index = i;
      end_found = true;
    }
    if (count > length) {
      std::u32string out = text.substr(0, end_index);
      out += kEllipsis;
      return Encode(out);
    }
  }
  return Encode(text);
}

std::string TruncateWords(std::string_view s, std::int64_t length) {
  length = ClampLength(length);
  std::u32string text = Decode(s);
  std::vector<std::u32string_view> words = SplitWords(text);
  const std::int64_t n = static_cast<std::int64_t>(words.size());
  bool cut = n > length;
  if (cut) {
    std::int64_t keep = length >= 0 ? length : std::max<std::int64_t>(0, n + length);
    words.resize(static_cast<size_t>(keep));
  }
  std::u32string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i) out += ' ';
    out += words[i];
  }
  if (cut &&
      !(out.size() >= kWordsEllipsis.size() &&
        std::u32string_view(out).substr(out.size() - kWordsEllipsis.size()) == kWordsEllipsis)) {
    out += kWordsEllipsis;
  }
  return Encode(out);
}

std::string TruncateHtmlChars(std::string_view s, std::int64_t length) {
  length = ClampLength(length);
  return TruncateHtml(Nfc(Decode(s)), length, length - 1, false);
}

std::string TruncateHtmlWords(std::string_view s, std::int64_t length) {
  length = ClampLength(length);
  return TruncateHtml(Decode(s), length, length, true);
}

}  // namespace tmpl::text
