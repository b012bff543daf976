// Errors as values for every quorvel library folder (see base/result.h): a failing operation
// answers an error; the code that owns a step of the run turns it into the documented log
// line and exit, or ends the run with a final error that holds that line already. `sender` is
// empty for errors that are not a template engine's.
#pragma once

#include <string_view>

#include <fmt/printf.h>

#include "base/result.h"

namespace quorvel::helper {

using base::Error;
using base::Fail;
using base::Result;
using base::Status;

// A final error (base/result.h) whose message is `format` expanded with `args`
// (printf-style): the whole line the owner of the step logs at ERROR when it ends the run with
// status 1, as the logger's Exit writes it.
template <class... A>
Error Failf(std::string_view format, const A&... args) {
  return base::Final(base::Ending::kExit, fmt::sprintf(format, args...));
}

// The same, followed by " (Error: <cause's message>)", as the logger's Eexit writes it, with
// the place the cause names. A cause that is final already stays as it is.
template <class... A>
Error FailWith(const Error& cause, std::string_view format, const A&... args) {
  if (cause.final()) return cause;
  return base::Final(base::Ending::kExit,
                     fmt::sprintf(format, args...) + " (Error: " + cause.message + ")", &cause);
}

// `e` ending the run at ERROR with status 1, its message as the whole line; a final error
// stays as it is.
inline Error Exiting(Error e) {
  if (!e.final()) e.ending = base::Ending::kExit;
  return e;
}

// `e` ending the run at CRITICAL with status 2 (a condition that should not occur), as the
// logger's P and Perr end it.
inline Error Aborting(Error e) {
  e.ending = base::Ending::kAbort;
  return e;
}

}  // namespace quorvel::helper
