/*
 * Builds the engine's one-line located error text and attaches locations to errors that do not yet
 * carry one. LocatedError puts together the prefix, sender, file, line and column and a shortened
 * token, then copies file, line and column into the Error fields. Locate passes final or
 * already-located errors through unchanged and rebuilds the rest with the given location.
 */
#include "tmpl/location.h"

#include <fmt/format.h>

namespace tmpl {
namespace {

constexpr std::string_view kPrefix = "[Error (where: ";
constexpr size_t kMaxNear = 40;

// Keeps the text on one line and the token short.
std::string OneLine(std::string_view s, size_t max) {
  std::string out;
  for (char c : s) {
    // The check runs before appending, so the result holds at most `max` characters plus "...";
    // with npos it never triggers and only line breaks are flattened.
    if (out.size() >= max) {
      out += "...";
      break;
    }
    out += (c == '\n' || c == '\r') ? ' ' : c;
  }
  return out;
}

}  // namespace

Error LocatedError(std::string_view sender, const Loc& loc, std::string_view message) {
  // The prefix is closed right after the sender, e.g. "[Error (where: parser)".
  std::string text = fmt::format("{}{})", kPrefix, sender);
  if (loc.file) text += fmt::format(" in {}", OneLine(*loc.file, std::string::npos));
  if (loc.line > 0) {
    text += fmt::format(" | Line {} Col {}", loc.line, loc.col);
    if (!loc.near.empty()) text += fmt::format(" near '{}'", OneLine(loc.near, kMaxNear));
  }
  text += "] ";
  text += OneLine(message, std::string::npos);
  Error e{std::string(sender), std::move(text)};
  if (loc.file) e.file = *loc.file;
  e.line = static_cast<int>(loc.line);
  e.column = static_cast<int>(loc.line > 0 ? loc.col : 0);
  return e;
}

bool IsLocated(const Error& e) {
  return e.final() || e.message.starts_with(kPrefix);
}

Error Locate(Error e, const Loc& loc, std::string_view fallback_sender) {
  if (IsLocated(e)) return e;
  std::string_view sender = e.sender.empty() ? fallback_sender : std::string_view(e.sender);
  return LocatedError(sender, loc, e.message);
}

}  // namespace tmpl
