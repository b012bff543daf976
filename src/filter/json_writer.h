// JSON text of a value: map keys sorted, records as objects of their fields, "<", ">", "&",
// U+2028 and U+2029 escaped as \u003c \u003e \u0026 \u2028 \u2029.
#pragma once

#include <string>

#include "tmpl/result.h"
#include "tmpl/value.h"

namespace quorvel::filter {

// Compact, or indented by four spaces per level. Fails for functions and non-finite numbers.
tmpl::Result<std::string> WriteJSON(const tmpl::Value& value, bool pretty);

}  // namespace quorvel::filter
