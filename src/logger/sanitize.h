// Making outside text safe to log: credentials in URLs masked, control characters escaped.
//
// Log lines are read by people and by the dev server, which takes a line that looks like a
// record header as the start of a record; a value holding a raw line break or escape
// sequence could forge one. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::logger {

// `text` with the password of every "scheme://user:password@host" replaced by "***", and
// the user part of every "scheme://user@host" too ("scheme://***@host").
std::string MaskCredentials(std::string_view text);

// `text` with control characters written as escapes: "\n", "\r", "\x1b" and the like; a
// tab stays. Backslashes are kept as they are, so paths and regular expressions read
// unchanged.
std::string EscapeControls(std::string_view text);

// Both: what every value handed to a log message goes through.
std::string LoggableValue(std::string_view text);

}  // namespace quorvel::logger
