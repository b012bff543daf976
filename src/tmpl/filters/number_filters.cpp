// Arithmetic and number formatting: add, divisibleby, get_digit, floatformat,
// filesizeformat, and the conversions float and integer.
#include <fmt/format.h>

#include <cmath>

#include "tmpl/filters/builtin_support.h"
#include "tmpl/filters/float_format.h"
#include "tmpl/filters/py_value.h"

namespace tmpl::filters {
namespace {

constexpr std::string_view kNbsp = "\xC2\xA0";  // keeps "2 KB" on one line

// Integer addition when both sides read as integers; otherwise Python's "+" of the
// values themselves (text and lists concatenate); "" when neither works.
Result<Value> Add(const FilterArgs& a) {
  std::int64_t x, y, sum;
  // Both sides go through ToInt, so text such as "2" and truncated doubles count as integers. For
  // example, "2" + 3 gives 5 and 2.7 + 1 gives 3.
  if (py::ToInt(a.input, &x) == py::Fail::kNone && py::ToInt(*a.param, &y) == py::Fail::kNone) {
    // On int64 overflow the sum is taken in double instead.
    if (!__builtin_add_overflow(x, y, &sum)) return Value(sum);
    return Value(static_cast<double>(x) + static_cast<double>(y));
  }
  // A missing value (null) counts as empty text.
  const Value& lhs = a.input.IsNull() ? Value("") : a.input;
  const Value& rhs = *a.param;
  if (lhs.IsString() && rhs.IsString()) {
    // The joined text is safe only when both parts are safe and the input was not null.
    return Value(lhs.AsString() + rhs.AsString(), lhs.safe() && rhs.safe() && !a.input.IsNull());
  }
  if (lhs.IsList() && rhs.IsList()) {
    List joined = lhs.AsList();
    joined.insert(joined.end(), rhs.AsList().begin(), rhs.AsList().end());
    return Value(std::move(joined));
  }
  // Doubles reach this point when ToInt refused them, for example nan or magnitudes of 9.2e18 and
  // above. They are added as doubles.
  if (lhs.IsNumber() && rhs.IsNumber()) return Value(lhs.ToDouble() + rhs.ToDouble());
  return Value("");
}

Result<Value> DivisibleBy(const FilterArgs& a) {
  std::int64_t x, y;
  if (py::ToInt(a.input, &x) != py::Fail::kNone) {
    return FilterError("divisibleby", fmt::format("{} is not an integer", py::Repr(a.input)));
  }
  Result<std::int64_t> divisor = IntArg("divisibleby", *a.param);
  if (!divisor.ok()) return divisor.error();
  y = divisor.value();
  if (y == 0) return FilterError("divisibleby", "division by zero");
  // Every integer is divisible by -1. Answering early also keeps INT64_MIN % -1, which overflows,
  // from being evaluated.
  if (y == -1) return Value(true);
  return Value(x % y == 0);
}

Result<Value> GetDigit(const FilterArgs& a) {
  std::int64_t digit, number;
  py::Fail arg_fail = py::ToInt(*a.param, &digit);
  // The value is converted only when the argument was. An argument of the wrong kind raises, as
  // does a value of the wrong kind unless it is null. Text that cannot be read returns the input.
  py::Fail value_fail = arg_fail == py::Fail::kNone ? py::ToInt(a.input, &number) : py::Fail::kNone;
  if (arg_fail == py::Fail::kType || (value_fail == py::Fail::kType && !a.input.IsNull())) {
    return FilterError("get_digit", "the value and the argument must be integers");
  }
  if (arg_fail != py::Fail::kNone || value_fail != py::Fail::kNone) return a.input;
  if (digit < 1) return Value(number);
  std::string text = std::to_string(number);
  if (digit > static_cast<std::int64_t>(text.size())) return Value(0);
  // Digits count from the right, starting at 1. For 12345 with digit 2 the text is "12345" and c
  // is '4'. Digit 6 gives 0, and digit 4 of -123 finds '-'.
  char c = text[text.size() - static_cast<size_t>(digit)];
  if (c == '-') return FilterError("get_digit", "no digit at that place of a negative number");
  return Value(c - '0');
}

// Python's repr of the value, which floatformat reads as a decimal.
std::string DecimalText(const Value& v, bool* ok) {
  *ok = true;
  if (v.IsInt()) return std::to_string(v.AsInt());
  if (v.IsDouble()) return py::FloatRepr(v.AsDouble());
  double d;
  // Text is read with Python's float() rules and spelled as a float repr, so "1_0" becomes "10.0".
  if (py::ToFloat(v, &d) == py::Fail::kNone) return py::FloatRepr(d);
  *ok = false;
  return "";
}

Result<Value> FloatFormat(const FilterArgs& a) {
  std::int64_t places = -1;
  bool group = false;
  std::string input_repr = py::Repr(a.input);
  bool ok;
  std::string number = DecimalText(a.input, &ok);
  if (!ok) return Value("");
  if (a.param != nullptr) {
    Value arg = *a.param;
    // A trailing 'g' turns on digit grouping and is stripped: "3g" means 3 places grouped, while
    // "g" alone means the default of -1 places.
    if (arg.IsString() && !arg.AsString().empty() && arg.AsString().back() == 'g') {
      group = true;
      std::string rest = arg.AsString().substr(0, arg.AsString().size() - 1);
      arg = rest.empty() ? Value(-1) : Value(rest);
    }
    // An argument that cannot be read gives the input's repr, and so does null. Any other wrong
    // kind raises.
    switch (py::ToInt(arg, &places)) {
      case py::Fail::kNone:
        break;
      case py::Fail::kValue:
        return Value(input_repr);
      case py::Fail::kType:
        if (arg.IsNull()) return Value(input_repr);
        return FilterError("floatformat",
                           fmt::format("the argument must be an integer, not {}", py::Repr(arg)));
    }
  }
  if (places > 10000 || places < -10000)
    return FilterError("floatformat", "too many decimal places");
  double d;
  // inf and nan are returned as their repr without formatting.
  if (py::ParseFloat(number, &d) && !std::isfinite(d)) return Value(input_repr);
  return Value::Safe(FormatDecimal(number, static_cast<int>(places), group));
}

Result<Value> FileSizeFormat(const FilterArgs& a) {
  std::int64_t bytes;
  // Anything ToInt cannot read, including lists and text such as "1.5", shows as zero bytes.
  if (py::ToInt(a.input, &bytes) != py::Fail::kNone)
    return Value::Safe(fmt::format("0{}bytes", kNbsp));
  bool negative = bytes < 0;
  double size = std::fabs(static_cast<double>(bytes));
  std::string text;
  constexpr double kKb = 1024.0;
  if (size < kKb) {
    text =
        fmt::format("{}{}{}", static_cast<std::int64_t>(size), kNbsp, size == 1 ? "byte" : "bytes");
  } else {
    static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB"};
    int unit = 0;
    double scaled = size / kKb;
    // Each step divides by 1024, and the loop stops at PB. For example, 1536 gives "1.5 KB", and
    // sizes past PB grow in PB, so 2^63 bytes gives "8192.0 PB".
    while (unit < 4 && scaled >= kKb) {
      scaled /= kKb;
      ++unit;
    }
    text = fmt::format("{:.1f}{}{}", scaled, kNbsp, kUnits[unit]);
  }
  // The sign is added after the absolute value is formatted, so -1536 gives "-1.5 KB".
  return Value::Safe((negative ? "-" : "") + text);
}

// float: a number as a double; text is read as a number. null is 0.
Result<Value> ToFloat(const FilterArgs& a) {
  // Null becomes 0.0 instead of raising.
  if (a.input.IsNull()) return Value(0.0);
  double d;
  if (py::ToFloat(a.input, &d) != py::Fail::kNone) {
    return FilterError("float", fmt::format("cannot convert {} to a number", py::Repr(a.input)));
  }
  return Value(d);
}

// integer: a number as an integer, rounded toward zero; text is read as a number
// ("42", "3.7"). null is 0.
Result<Value> ToInteger(const FilterArgs& a) {
  if (a.input.IsNull()) return Value(0);
  std::int64_t n;
  if (py::ToInt(a.input, &n) == py::Fail::kNone) return Value(n);
  double d;
  // Text that is not an integer, such as "3.7", is read as a float and truncated to 3. The 9.2e18
  // bound keeps the cast within the int64 range.
  if (a.input.IsString() && py::ParseFloat(a.input.AsString(), &d) && std::isfinite(d) &&
      std::fabs(d) < 9.2e18) {
    return Value(static_cast<std::int64_t>(d));
  }
  return FilterError("integer", fmt::format("cannot convert {} to an integer", py::Repr(a.input)));
}

}  // namespace

void RegisterNumberFilters(FilterRegistry& r) {
  AddBuiltin(r, "add", Arg::kRequired, Safety::kPlain, Add);
  AddBuiltin(r, "divisibleby", Arg::kRequired, Safety::kPlain, DivisibleBy);
  AddBuiltin(r, "get_digit", Arg::kRequired, Safety::kPlain, GetDigit);
  AddBuiltin(r, "floatformat", Arg::kOptional, Safety::kKeepsSafe, FloatFormat);
  AddBuiltin(r, "filesizeformat", Arg::kNone, Safety::kKeepsSafe, FileSizeFormat);
  AddBuiltin(r, "float", Arg::kNone, Safety::kPlain, ToFloat);
  AddBuiltin(r, "integer", Arg::kNone, Safety::kPlain, ToInteger);
}

}  // namespace tmpl::filters
