// The program's single logging facility and its way of failing.
//
// Every message goes to standard error as one line (see line_format.h), filtered by one
// threshold (NOTICE until SetLogLevel). Any thread may log; lines never interleave.
// Exit/Eexit end the process with status 1, P/Perr/Abort with status 2, from any thread,
// at once: the line is written, the standard streams are flushed, then _exit.
//
// Code below the owner of a run step does not end the process: it answers a final error
// (base/result.h; helper::Failf and FailWith word it as Exit and Eexit would), and the owner
// ends the run with End.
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
// message (both made safe already), and whether the process ends after it; the record that
// ends it carries the error that does, with the place it names.
struct Record {
  Level level = Level::kNotice;
  std::string_view prefix;
  std::string_view message;
  bool ends_process = false;
  const base::Error* error = nullptr;  // on the ending record only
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

// Ends the process with `error` as its ending says (base::Ending): its message, made safe as
// an argument is, after the prefix at ERROR with status 1 or at CRITICAL with status 2; for
// kPlainLine as it is, after a date stamp ("2024/01/02 03:04:05 "), as a plain line outside
// the leveled log with status 2. An error that is not final ends like Exit with its message.
// The record sink, if any, gets the line with the error.
[[noreturn]] void End(const base::Error& error);

// A final error written on a plain line (see End): `message` as it is, with the place,
// sender and line of `cause`.
base::Error PlainLineError(std::string message, const base::Error& cause);

// Flushes the standard streams and ends the process without running static destructors,
// which would race with worker threads that are still alive. Safe from any thread.
[[noreturn]] void EndProcess(int status);

namespace detail {

// Writes Prefix + message at `level`; the caller has checked the threshold.
void Write(Level level, std::string_view message);
// The hook of SetEndHook, if any; EndProcess calls it.
void RunEndHook(int status);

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

namespace detail {

// The line of an ending function below as a final error, with the place of `cause`.
template <class... A>
base::Error EndingLine(base::Ending ending, const base::Error* cause, std::string_view format,
                       const A&... args) {
  if (cause && cause->final()) return *cause;
  return base::Final(
      ending, cause ? ExpandWithError(format, cause->message, args...) : Expand(format, args...),
      cause);
}

}  // namespace detail

// Ends the process with the error of `status` when it failed (see End).
inline void EndOnError(const base::Status& status) {
  if (!status) End(status.error());
}

// Logs at CRITICAL and aborts with status 2.
template <class... A>
[[noreturn]] void P(std::string_view format, const A&... args) {
  End(detail::EndingLine(base::Ending::kAbort, nullptr, format, args...));
}

// Logs at ERROR and ends with status 1.
template <class... A>
[[noreturn]] void Exit(std::string_view format, const A&... args) {
  End(detail::EndingLine(base::Ending::kExit, nullptr, format, args...));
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
  if (!status) End(detail::EndingLine(base::Ending::kExit, &status.error(), format, args...));
}
template <class... A>
[[noreturn]] void Eexit(const base::Error& error, std::string_view format, const A&... args) {
  End(detail::EndingLine(base::Ending::kExit, &error, format, args...));
}

// Like Eerr at CRITICAL, then aborts with status 2 when there is an error.
template <class... A>
void Perr(const base::Status& status, std::string_view format, const A&... args) {
  if (!status) End(detail::EndingLine(base::Ending::kAbort, &status.error(), format, args...));
}
template <class... A>
[[noreturn]] void Perr(const base::Error& error, std::string_view format, const A&... args) {
  End(detail::EndingLine(base::Ending::kAbort, &error, format, args...));
}

}  // namespace quorvel::logger
