#include "logger/sanitize.h"

#include <fmt/format.h>

namespace quorvel::logger {
namespace {

bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// Where the authority after "://" at `start` ends: at the path, query or fragment, or at a
// character that cannot be part of a URL written in a message.
size_t AuthorityEnd(std::string_view text, size_t start) {
  size_t i = start;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= ' ' || c == 0x7f || c == '/' || c == '?' || c == '#' || c == '\\' || c == '\'' ||
        c == '"' || c == '<' || c == '>') {
      break;
    }
    ++i;
  }
  return i;
}

}  // namespace

std::string MaskCredentials(std::string_view text) {
  std::string out;
  size_t done = 0;
  size_t search = 0;
  while (true) {
    const size_t sep = text.find("://", search);
    if (sep == std::string_view::npos) break;
    search = sep + 3;
    if (sep == 0 || !IsSchemeChar(text[sep - 1])) continue;
    const size_t start = sep + 3;
    const size_t end = AuthorityEnd(text, start);
    const size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string_view::npos || at < start || at >= end) continue;
    if (at == start) continue;  // "scheme://@host": nothing to hide
    // With a password, the password goes; a user part alone goes whole, since services
    // take access tokens there ("https://TOKEN@host/") and a name cannot be told from one.
    const size_t colon = text.find(':', start);
    const size_t keep = colon < at ? colon + 1 : start;
    out.append(text.substr(done, keep - done));
    out += "***";
    done = at;
    search = end;
  }
  if (done == 0) return std::string(text);
  out.append(text.substr(done));
  return out;
}

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 0x20 && c != 0x7f) || c == '\t') {
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      fmt::format_to(std::back_inserter(out), "\\x{:02x}", c);
    }
  }
  return out;
}

std::string LoggableValue(std::string_view text) {
  return EscapeControls(MaskCredentials(text));
}

}  // namespace quorvel::logger
