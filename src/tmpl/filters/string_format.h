// Python's printf-style formatting ("%05.1f" % value) of one value, for stringformat.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tmpl/value.h"

namespace tmpl::filters {

// Formats `value` with `format`; nullopt where Python raises (a conversion that does not
// fit the value, a malformed format, a second conversion with only one value). A map
// value also serves "%(key)s" conversions.
std::optional<std::string> PercentFormat(std::string_view format, const Value& value);

}  // namespace tmpl::filters
