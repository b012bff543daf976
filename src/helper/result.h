// Errors as values for every quorvel library folder (see base/result.h): a failing operation
// answers an error text; the code that owns a step of the run turns it into the documented
// log line and exit. `sender` is empty for errors that are not a template engine's.
#pragma once

#include <string_view>

#include <fmt/printf.h>

#include "base/result.h"

namespace quorvel::helper {

using base::Error;
using base::Fail;
using base::Result;
using base::Status;

// An error whose message is `format` expanded with `args` (printf-style): the whole line the
// owner of the step logs when it ends the run.
template <class... A>
Error Failf(std::string_view format, const A&... args) {
  return Fail(fmt::sprintf(format, args...));
}

// The same, followed by " (Error: <cause's message>)", as the logger's Eexit writes it.
template <class... A>
Error FailWith(const Error& cause, std::string_view format, const A&... args) {
  return Fail(fmt::sprintf(format, args...) + " (Error: " + cause.message + ")");
}

}  // namespace quorvel::helper
