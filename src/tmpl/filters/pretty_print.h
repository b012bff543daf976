// Python's pprint layout of a value (pprint filter): its repr when that fits in 80
// columns, otherwise lists and maps one element per line and long text in pieces.
#pragma once

#include <string>

#include "tmpl/value.h"

namespace tmpl::py {

std::string PrettyFormat(const Value& v);

}  // namespace tmpl::py
