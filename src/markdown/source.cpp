#include "markdown/source.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <utf8proc.h>

#include "helper/string.h"

namespace quorvel::markdown {
namespace {

// cmark's idea of a character that is neither blank nor punctuation.
bool IsWordChar(utf8proc_int32_t c) {
  if (c < 0) return true;  // an undecodable byte, which cmark reads as U+FFFD
  if (c < 0x80) {
    return c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r' &&
           !(c >= 0x21 && c <= 0x2F) && !(c >= 0x3A && c <= 0x40) && !(c >= 0x5B && c <= 0x60) &&
           !(c >= 0x7B && c <= 0x7E);
  }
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

utf8proc_int32_t CodePointAt(std::string_view text, size_t pos) {
  utf8proc_int32_t c = -1;
  utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                   static_cast<utf8proc_ssize_t>(text.size() - pos), &c);
  return c;
}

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

// A private-use character absent from `text`, found in one pass over it.
std::string PickMarker(std::string_view text) {
  constexpr utf8proc_int32_t kFirst = 0xE000;
  constexpr utf8proc_int32_t kLast = 0xF8FF;
  std::vector<bool> used(kLast - kFirst + 1);
  for (size_t pos = 0; pos < text.size(); ++pos) {
    if (static_cast<unsigned char>(text[pos]) != 0xEE &&
        static_cast<unsigned char>(text[pos]) != 0xEF) {
      continue;
    }
    utf8proc_int32_t c = CodePointAt(text, pos);
    if (c >= kFirst && c <= kLast) used[c - kFirst] = true;
  }
  for (utf8proc_int32_t c = kFirst; c <= kLast; ++c) {
    if (used[c - kFirst]) continue;
    utf8proc_uint8_t buffer[4];
    auto length = utf8proc_encode_char(c, buffer);
    return std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(length));
  }
  return "";  // every one of the 6400 is in the text: nothing is hidden
}

}  // namespace

PreparedSource PrepareSource(std::string_view source) {
  PreparedSource prepared{NormalizeLineEndings(source), ""};
  std::string& text = prepared.text;
  std::vector<std::pair<size_t, size_t>> runs;  // [begin, end) of intra-word runs of "*"
  for (size_t pos = text.find('*'); pos != std::string::npos; pos = text.find('*', pos)) {
    size_t end = text.find_first_not_of('*', pos);
    if (end == std::string::npos) break;
    if (pos > 0 && IsWordChar(CodePointBefore(text, pos)) && IsWordChar(CodePointAt(text, end))) {
      runs.emplace_back(pos, end);
    }
    pos = end;
  }
  if (runs.empty()) return prepared;
  prepared.marker = PickMarker(text);
  if (prepared.marker.empty()) return prepared;
  std::string hidden;
  hidden.reserve(text.size() + runs.size() * 8);
  size_t copied = 0;
  for (auto [begin, end] : runs) {
    hidden.append(text, copied, begin - copied);
    for (size_t i = begin; i < end; ++i) hidden += prepared.marker;
    copied = end;
  }
  hidden.append(text, copied);
  text = std::move(hidden);
  return prepared;
}

namespace {

bool Restore(const char* value, std::string_view marker, std::string& restored) {
  if (value == nullptr || std::strstr(value, marker.data()) == nullptr) return false;
  restored = helper::ReplaceAllText(value, marker, "*");
  return true;
}

}  // namespace

void RestoreStars(cmark_node* root, std::string_view marker) {
  std::string marker_text(marker);  // NUL-terminated for strstr
  std::string restored;
  cmark_iter* iter = cmark_iter_new(root);
  for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    if (event != CMARK_EVENT_ENTER) continue;
    cmark_node* node = cmark_iter_get_node(iter);
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_CODE_BLOCK:
        if (Restore(cmark_node_get_fence_info(node), marker_text, restored)) {
          cmark_node_set_fence_info(node, restored.c_str());
        }
        [[fallthrough]];
      case CMARK_NODE_TEXT:
      case CMARK_NODE_CODE:
      case CMARK_NODE_HTML_BLOCK:
      case CMARK_NODE_HTML_INLINE:
        if (Restore(cmark_node_get_literal(node), marker_text, restored)) {
          cmark_node_set_literal(node, restored.c_str());
        }
        break;
      case CMARK_NODE_LINK:
      case CMARK_NODE_IMAGE:
        if (Restore(cmark_node_get_url(node), marker_text, restored)) {
          cmark_node_set_url(node, restored.c_str());
        }
        if (Restore(cmark_node_get_title(node), marker_text, restored)) {
          cmark_node_set_title(node, restored.c_str());
        }
        break;
      default:
        break;
    }
  }
  cmark_iter_free(iter);
}

}  // namespace quorvel::markdown
