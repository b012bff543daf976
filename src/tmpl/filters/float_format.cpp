/*
 * Parses a decimal literal into sign, digit string and power of ten, then rounds by string
 * arithmetic on those digits, so no binary floating-point error enters the result. FormatDecimal
 * returns the input unchanged when Parse fails or the value is too long. Otherwise it checks for a
 * fractional part, quantizes to the requested decimals, puts the point back and may pass the text
 * to GroupThousands.
 */
#include "tmpl/filters/float_format.h"

#include <cstdlib>

namespace tmpl::filters {
namespace {

// Bound on coefficient length plus exponent magnitude, which limits the zero padding in Quantize;
// without it "1e999999" at 0 places would append 999999 zeros.
constexpr int kMaxDigits = 200;

// A finite decimal: sign, coefficient digits without leading zeros (at least "0") and
// the power of ten they are scaled by.
struct Decimal {
  bool negative = false;
  std::string digits;
  long exponent = 0;
};

// Needs at least one digit, before or after '.', and an exponent that strtol must read to the end.
// "12.50" gives digits "1250" and exponent -2. Leading zeros stay: "0.5" gives "05" and -1, and
// Quantize strips them. On failure `d` may already have its sign set.
bool Parse(std::string_view s, Decimal* d) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) d->negative = s[i++] == '-';
  std::string digits;
  long exponent = 0;
  bool any = false;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i, any = true)
    digits += s[i];
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i, any = true) {
      digits += s[i];
      --exponent;
    }
  }
  if (!any) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    char* end = nullptr;
    std::string exp_text(s.substr(i + 1));
    long e = std::strtol(exp_text.c_str(), &end, 10);
    if (end == exp_text.c_str() || *end != '\0') return false;
    exponent += e;
    i = s.size();
  }
  // Anything after the number, as in "12abc" or "1.2.3", fails the parse.
  if (i != s.size()) return false;
  d->digits = digits;
  d->exponent = exponent;
  return true;
}

// Rounds to `places` decimals, half away from zero; returns the coefficient digits.
std::string Quantize(const Decimal& d, int places) {
  std::string digits = d.digits;
  // Example: digits "12345" with exponent -3 (12.345) at 2 places gives target -2, so one digit is
  // dropped; it is '5', so "1234" rounds to "1235".
  long target = -places;
  if (d.exponent >= target) {
    // Already no finer than asked: pad with zeros, so "12" with exponent 0 at 2 places becomes
    // "1200".
    digits.append(static_cast<size_t>(d.exponent - target), '0');
  } else {
    size_t drop = static_cast<size_t>(target - d.exponent);
    bool round_up = false;
    if (drop <= digits.size()) {
      // Only the first dropped digit decides, so ties round away from zero in magnitude; the
      // caller adds the sign.
      round_up = digits[digits.size() - drop] >= '5';
      digits.resize(digits.size() - drop);
    } else {
      // More digits dropped than exist means the first dropped digit is an implicit zero: "5" with
      // exponent -3 (0.005) at 1 place gives "0".
      digits.clear();
    }
    // Gives the carry a digit to land on: 0.5 at 0 places drops its only digit, then rounds up to
    // "1".
    if (digits.empty()) digits = "0";
    if (round_up) {
      // The carry turns trailing nines into zeros; "999" becomes "1000" by inserting a leading 1.
      size_t k = digits.size();
      while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
      if (k == 0) {
        digits.insert(digits.begin(), '1');
      } else {
        ++digits[k - 1];
      }
    }
  }
  size_t nonzero = digits.find_first_not_of('0');
  return nonzero == std::string::npos ? "0" : digits.substr(nonzero);
}

}  // namespace

// Splits off a leading '-' and everything from the first '.', then puts a comma before each digit
// whose distance to the end of the integer part is a multiple of three: "1234567" gets commas
// before '2' and '5'.
std::string GroupThousands(std::string_view number) {
  std::string_view sign, int_part = number, rest;
  if (!int_part.empty() && int_part[0] == '-') {
    sign = int_part.substr(0, 1);
    int_part.remove_prefix(1);
  }
  size_t dot = int_part.find('.');
  if (dot != std::string_view::npos) {
    rest = int_part.substr(dot);
    int_part = int_part.substr(0, dot);
  }
  std::string grouped;
  for (size_t i = 0; i < int_part.size(); ++i) {
    if (i > 0 && (int_part.size() - i) % 3 == 0) grouped += ',';
    grouped += int_part[i];
  }
  return std::string(sign) + grouped + std::string(rest);
}

std::string FormatDecimal(std::string_view number, int places, bool group_thousands) {
  Decimal d;
  if (!Parse(number, &d)) return std::string(number);
  if (static_cast<long>(d.digits.size()) + std::labs(d.exponent) > kMaxDigits)
    return std::string(number);
  // Whether the value has a fractional part.
  bool fractional = false;
  // Only digits after the point count, so "-0.000" and "34.00" are integral.
  if (d.exponent < 0) {
    size_t frac = static_cast<size_t>(-d.exponent);
    std::string_view tail =
        std::string_view(d.digits).substr(d.digits.size() > frac ? d.digits.size() - frac : 0);
    fractional = tail.find_first_not_of('0') != std::string_view::npos;
  }
  std::string out;
  // Negative places on an integral value print no decimals: "34.000" with -3 gives "34".
  if (!fractional && places < 0) {
    // The integer as it is.
    std::string digits = Quantize(d, 0);
    out = (d.negative && digits != "0" ? "-" : "") + digits;
  } else {
    int decimals = std::abs(places);
    std::string digits = Quantize(d, decimals);
    // Left-pad so one integer digit precedes the decimals: coefficient "5" with 2 decimals becomes
    // "005", printed "0.05".
    if (digits.size() <= static_cast<size_t>(decimals)) {
      digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
    }
    // Minus only for a nonzero rounded result, so -0.001 at 2 places gives "0.00".
    if (d.negative && digits.find_first_not_of('0') != std::string::npos) out = "-";
    out += digits.substr(0, digits.size() - static_cast<size_t>(decimals));
    if (decimals > 0) {
      out += '.';
      out += digits.substr(digits.size() - static_cast<size_t>(decimals));
    }
  }
  return group_thousands ? GroupThousands(out) : out;
}

}  // namespace tmpl::filters
