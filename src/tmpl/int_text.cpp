/*
 * Converts one run of digits in a given base to an int64. It tells apart malformed input, values
 * beyond int64 whose magnitude still fits 64 bits, and values beyond 64 bits.
 */
#include "tmpl/int_text.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace tmpl {

IntText DigitsToInt(std::string_view digits, int base, bool negative, std::int64_t* out) {
  unsigned long long magnitude = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, magnitude, base);
  if (ptr == digits.data()) return IntText::kSyntax;
  if (ec == std::errc::result_out_of_range) return IntText::kOverflow;
  if (ptr != end) return IntText::kSyntax;
  constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
  // A negative value may reach 2^63, which `0 - magnitude` below turns into the int64 minimum.
  if (magnitude > kMax + (negative ? 1 : 0)) return IntText::kRange;
  *out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return IntText::kOk;
}

}  // namespace tmpl
