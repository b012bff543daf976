// Decimal formatting of numbers for floatformat: rounding half away from zero on the
// decimal digits of the value as written, with optional grouping of thousands.
#pragma once

#include <string>
#include <string_view>

namespace tmpl::filters {

// `number` is a decimal literal ("34.23", "-1e-05", "inf"). `places` as floatformat's
// argument: N > 0 always N decimals, -N at most N (none when the value is integral),
// 0 none. Returns `number` itself when it is not finite or has more than 200 digits.
std::string FormatDecimal(std::string_view number, int places, bool group_thousands);

// "1234567.5" -> "1,234,567.5" (the integer part only).
std::string GroupThousands(std::string_view number);

}  // namespace tmpl::filters
