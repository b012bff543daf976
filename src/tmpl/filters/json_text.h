// JSON text of a template value as json_script writes it: ", " and ": " separators,
// everything beyond ASCII as \u escapes, records as objects.
#pragma once

#include <string>

#include "tmpl/result.h"
#include "tmpl/value.h"

namespace tmpl::filters {

// Fails for functions, which have no JSON form.
Result<std::string> JsonText(const Value& v);

}  // namespace tmpl::filters
