// The program's single logging facility and its way of failing.
//
// Every message goes to standard error as one line (see line_format.h), filtered by one
// threshold (NOTICE until SetLogLevel). Any thread may log; lines never interleave.
// Exit/Eexit end the process with status 1, P/Perr/Abort with status 2, from any thread,
// at once: the line is written, the standard streams are flushed, then _exit.
//
// Formats are printf-style (%s, %d, ...) and expanded with fmt::sprintf; only the format is
// expanded, so percent signs inside arguments are written unchanged. Every text argument
// goes through LoggableValue (sanitize.h): passwords in URLs are masked and control
// characters escaped, so that no value can split a line or forge a record; line breaks
// belong to formats and to the ready-made dumps of DText.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/printf.h>

#include "base/result.h"
#include "logger/level.h"
#include "logger/sanitize.h"

namespace quorvel::logger {

// Cheap threshold test; callers use it to skip building large DEBUG dumps.
bool Enabled(Level level);

// Sets the threshold by name (see LevelFromName).
void SetLogLevel(std::string_view name);

// Text put in front of every message except the logger's own abort.
void SetPrefix(std::string prefix);
std::string GetPrefix();

// Replaces how finished lines reach standard error: the progress display installs a writer
// that clears its bars first, so that a line is not drawn over. Called with the lock that
// keeps lines whole; an empty function restores the plain write.
void SetLineWriter(std::function<void(std::string_view line)> writer);

// One log record as it would be written: its level, the prefix in front of it and the
// message (both made safe already), and whether the process ends after it.
struct Record {
  Level level = Level::kNotice;
  std::string_view prefix;
  std::string_view message;
  bool ends_process = false;
};

// Hands every record that passes the threshold, and the one that ends the process, to
// `sink` instead of writing it: a build run by the development server sends its log to
// the server, which writes it into the one log of the session. Called under the lock that
// keeps lines whole. Set before the first line; an empty function restores writing.
void SetRecordSink(std::function<void(const Record& record)> sink);

// Called by EndProcess with the exit status before the process ends, from whichever
// thread ends it (a build run by the server reports its end).
void SetEndHook(std::function<void(int status)> hook);

// Writes `text` (a prefix of its own included) as a line at `level` whatever the threshold:
// the server writes the records of its builds, which their own threshold has let through.
void Relay(Level level, std::string_view text);

// Writes all of `text` to `fd`, retrying interrupted writes; a failed write is ignored.
void WriteToFd(int fd, std::string_view text);

// Writes a ready-made text at DEBUG after the prefix; percent signs are not placeholders.
// Its line breaks stay (dumps span lines and escape the control characters of the texts
// they show); passwords in URLs are masked.
void DText(std::string_view text);

// The logger's own abort: the error text alone (no prefix, made safe like an argument) at
// CRITICAL, then status 2.
[[noreturn]] void Abort(std::string_view error);

// A failure reported outside the leveled log: `message` after a date stamp
// ("2024/01/02 03:04:05 "), as a plain line on standard error (or to the record sink),
// then the process ends with `status`.
[[noreturn]] void EndWithPlainLine(std::string_view message, int status);

// Flushes the standard streams and ends the process without running static destructors,
// which would race with worker threads that are still alive. Safe from any thread.
[[noreturn]] void EndProcess(int status);

namespace detail {

// Writes Prefix + message at `level`; the caller has checked the threshold.
void Write(Level level, std::string_view message);
// The hook of SetEndHook, if any; EndProcess calls it.
void RunEndHook(int status);
// Writes like Write when the level passes the threshold, then ends the process.
[[noreturn]] void WriteAndEnd(Level level, std::string_view message, int status);

// A text argument made safe to log; any other argument as it is.
template <class T>
decltype(auto) Loggable(const T& arg) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return LoggableValue(arg);
  } else {
    return (arg);
  }
}

template <class... A>
std::string Expand(std::string_view format, const A&... args) {
  try {
    return fmt::sprintf(format, Loggable(args)...);
  } catch (const fmt::format_error& e) {
    // A wrong format is a programming error; still show what was meant to be logged.
    return std::string(format) + " [bad log format: " + e.what() + "]";
  }
}

template <class... A>
std::string ExpandWithError(std::string_view format, const std::string& err, const A&... args) {
  std::string with_suffix(format);
  with_suffix += " (Error: %s)";
  return Expand(with_suffix, args..., err);
}

}  // namespace detail

template <class... A>
void D(std::string_view format, const A&... args) {
  if (Enabled(Level::kDebug)) detail::Write(Level::kDebug, detail::Expand(format, args...));
}

template <class... A>
void I(std::string_view format, const A&... args) {
  if (Enabled(Level::kInfo)) detail::Write(Level::kInfo, detail::Expand(format, args...));
}

template <class... A>
void N(std::string_view format, const A&... args) {
  if (Enabled(Level::kNotice)) detail::Write(Level::kNotice, detail::Expand(format, args...));
}

template <class... A>
void W(std::string_view format, const A&... args) {
  if (Enabled(Level::kWarning)) detail::Write(Level::kWarning, detail::Expand(format, args...));
}

template <class... A>
void E(std::string_view format, const A&... args) {
  if (Enabled(Level::kError)) detail::Write(Level::kError, detail::Expand(format, args...));
}

// Logs at CRITICAL and aborts with status 2.
template <class... A>
[[noreturn]] void P(std::string_view format, const A&... args) {
  detail::WriteAndEnd(Level::kCritical, detail::Expand(format, args...), 2);
}

// Logs at ERROR and ends with status 1.
template <class... A>
[[noreturn]] void Exit(std::string_view format, const A&... args) {
  detail::WriteAndEnd(Level::kError, detail::Expand(format, args...), 1);
}

// With an error: logs at ERROR with " (Error: <message>)" appended; without one: nothing.
template <class... A>
void Eerr(const base::Status& status, std::string_view format, const A&... args) {
  if (!status && Enabled(Level::kError)) {
    detail::Write(Level::kError, detail::ExpandWithError(format, status.error().message, args...));
  }
}

// Eerr, then ends with status 1 when there is an error.
template <class... A>
void Eexit(const base::Status& status, std::string_view format, const A&... args) {
  if (!status) {
    detail::WriteAndEnd(Level::kError,
                        detail::ExpandWithError(format, status.error().message, args...), 1);
  }
}
template <class... A>
[[noreturn]] void Eexit(const base::Error& error, std::string_view format, const A&... args) {
  detail::WriteAndEnd(Level::kError, detail::ExpandWithError(format, error.message, args...), 1);
}

// Like Eerr at CRITICAL, then aborts with status 2 when there is an error.
template <class... A>
void Perr(const base::Status& status, std::string_view format, const A&... args) {
  if (!status) {
    detail::WriteAndEnd(Level::kCritical,
                        detail::ExpandWithError(format, status.error().message, args...), 2);
  }
}
template <class... A>
[[noreturn]] void Perr(const base::Error& error, std::string_view format, const A&... args) {
  detail::WriteAndEnd(Level::kCritical, detail::ExpandWithError(format, error.message, args...), 2);
}

}  // namespace quorvel::logger
