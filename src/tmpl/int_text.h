// Integers written as text: the digits of one base, converted with the range of an int64.
// The YAML reader and the Python-style conversions of the filters read their own notations
// (signs, prefixes, underscores, blanks) and hand the digits here. Pure; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace tmpl {

enum class IntText {
  kOk,
  kSyntax,    // empty, or something else than a digit of the base
  kRange,     // beyond an int64, but its magnitude fits 64 bits
  kOverflow,  // beyond 64 bits
};

// `digits` (one or more digits of `base`, 2 to 36, nothing else) as an int64, negated when
// `negative`; `out` is set only for kOk.
IntText DigitsToInt(std::string_view digits, int base, bool negative, std::int64_t* out);

}  // namespace tmpl
