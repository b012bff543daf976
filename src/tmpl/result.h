// Error values of the template engine: the program-wide ones of base/ (which the engine
// takes along when published alone), and the engine's way of naming a sender.
#pragma once

#include <string>
#include <utility>

#include "base/result.h"

namespace tmpl {

using base::Error;
using base::Result;
using base::Status;

inline Error MakeError(std::string sender, std::string message) {
  return Error{std::move(sender), std::move(message)};
}

}  // namespace tmpl
