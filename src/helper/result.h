// Errors as values for every quorvel library folder (see base/result.h): a failing operation
// answers an error text; the code that owns a step of the run turns it into the documented
// log line and exit. `sender` is empty for errors that are not a template engine's.
#pragma once

#include "base/result.h"

namespace quorvel::helper {

using base::Error;
using base::Fail;
using base::Result;
using base::Status;

}  // namespace quorvel::helper
