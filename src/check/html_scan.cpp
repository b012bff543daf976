/*
 * Walks the HTML once from "<" to "<", skipping comments, declarations, processing instructions
 * and end tags, and reads each start tag's attributes by hand, whether quoted, unquoted or bare.
 * href and src values go to Links, and id values, or name on <a>, go to Anchors, both with
 * character references decoded. After <script> or <style> the scan jumps to the matching close
 * tag.
 */
#include "check/html_scan.h"

#include "tmpl/filters/html_entities.h"
#include "tmpl/filters/unicode.h"

namespace quorvel::check {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsLower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Lower(text[i]) != lower[i]) return false;
  }
  return true;
}

// Position of the first case-insensitive occurrence of `lower` at or after `from`, or the end.
size_t FindLower(std::string_view html, std::string_view lower, size_t from) {
  // Only positions of "<" are compared, so `lower` must start with "<"; with no match the end of
  // the text is returned, which ends the scan.
  while (from + lower.size() <= html.size()) {
    size_t at = html.find('<', from);
    if (at == std::string_view::npos || at + lower.size() > html.size()) break;
    if (EqualsLower(html.substr(at, lower.size()), lower)) return at;
    from = at + 1;
  }
  return html.size();
}

}  // namespace

std::string DecodeEntities(std::string_view value) {
  // Values without "&" are returned as they are, without the decode round trip.
  if (value.find('&') == std::string_view::npos) return std::string(value);
  return tmpl::text::Encode(tmpl::text::UnescapeHtml(tmpl::text::Decode(value)));
}

ScannedPage ScanHtml(std::string_view html) {
  ScannedPage page;
  size_t i = 0;
  const size_t n = html.size();
  while (i < n) {
    size_t lt = html.find('<', i);
    // A "<" as the last character cannot start a tag.
    if (lt == std::string_view::npos || lt + 1 >= n) break;
    i = lt + 1;
    if (html.compare(lt, 4, "<!--") == 0) {
      size_t end = html.find("-->", lt + 4);
      i = end == std::string_view::npos ? n : end + 3;
      continue;
    }
    char c = html[i];
    if (c == '!' || c == '?' || c == '/') {
      size_t end = html.find('>', i);
      i = end == std::string_view::npos ? n : end + 1;
      continue;
    }
    // For a non-letter, i stays just past the "<", so the next pass searches on from there.
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) continue;  // a bare "<" in text
    size_t name_start = i;
    while (i < n && !IsSpace(html[i]) && html[i] != '>' && html[i] != '/') ++i;
    std::string_view tag = html.substr(name_start, i - name_start);
    // Only <a> takes a name attribute as an anchor.
    const bool is_a = EqualsLower(tag, "a");

    // Attributes up to the end of the tag.
    while (i < n && html[i] != '>') {
      if (IsSpace(html[i]) || html[i] == '/') {
        ++i;
        continue;
      }
      size_t attr_start = i;
      while (i < n && !IsSpace(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/') ++i;
      std::string_view attr = html.substr(attr_start, i - attr_start);
      while (i < n && IsSpace(html[i])) ++i;
      std::string_view value;
      bool has_value = false;
      if (i < n && html[i] == '=') {
        ++i;
        while (i < n && IsSpace(html[i])) ++i;
        if (i < n && (html[i] == '"' || html[i] == '\'')) {
          char quote = html[i++];
          size_t end = html.find(quote, i);
          // An unclosed quote takes the rest of the text as the value.
          if (end == std::string_view::npos) end = n;
          value = html.substr(i, end - i);
          i = end < n ? end + 1 : n;
        } else {
          size_t start = i;
          while (i < n && !IsSpace(html[i]) && html[i] != '>') ++i;
          value = html.substr(start, i - start);
        }
        has_value = true;
      }
      // A bare attribute such as "disabled" carries nothing to record.
      if (!has_value) continue;
      if (EqualsLower(attr, "href") || EqualsLower(attr, "src")) {
        page.Links.push_back(DecodeEntities(value));
      } else if (EqualsLower(attr, "id") || (is_a && EqualsLower(attr, "name"))) {
        page.Anchors.insert(DecodeEntities(value));
      }
    }
    if (i < n) ++i;  // the ">"
    // Raw text: what a script or style holds is not markup.
    if (EqualsLower(tag, "script")) i = FindLower(html, "</script", i);
    if (EqualsLower(tag, "style")) i = FindLower(html, "</style", i);
  }
  return page;
}

}  // namespace quorvel::check
