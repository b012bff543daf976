// Errors as values for every quorvel library folder: a failing operation answers an error
// text; the code that owns a step of the run turns it into the documented log line and exit.
//
// These are the template engine's own types, so errors cross from templates and filters
// without conversion. `sender` is empty for errors that are not a template engine's.
#pragma once

#include <string>

#include "tmpl/result.h"

namespace quorvel::helper {

using Error = tmpl::Error;
using Status = tmpl::Status;
template <class T>
using Result = tmpl::Result<T>;

// An error with the given text and no sender.
inline Error Fail(std::string message) {
  return Error{std::string(), std::move(message)};
}

}  // namespace quorvel::helper
