// Operator semantics follow Python, as Django's if tag does: numbers compare across int,
// float and bool, values that do not order compare false, `in` looks into lists, texts
// (substrings) and maps (keys).
#include <cmath>

#include "tmpl/expr.h"

namespace tmpl {
namespace {

// Bool counts as a number, as in Python: true + 1 gives 2 and true == 1 holds.
bool IsNumeric(const Value& v) {
  return v.IsInt() || v.IsDouble() || v.IsBool();
}

// Precondition: v is int or bool; a double must go through AsReal instead.
std::int64_t AsInteger(const Value& v) {
  return v.IsBool() ? (v.AsBool() ? 1 : 0) : v.AsInt();
}

double AsReal(const Value& v) {
  if (v.IsDouble()) return v.AsDouble();
  return static_cast<double>(AsInteger(v));
}

// Called only once IsNumeric holds for both, so "not double" here means int or bool.
bool BothIntegral(const Value& a, const Value& b) {
  return !a.IsDouble() && !b.IsDouble();
}

// The neutral operand standing in for a missing value: 0, "" or [] after the other side.
Value Neutral(const Value& other) {
  // Any other kind, null included, gets integer 0, so null + null yields 0.
  if (other.IsString()) return Value(std::string());
  if (other.IsList()) return Value(List{});
  return Value(std::int64_t{0});
}

Error OperandError(std::string_view op, const Value& a, const Value& b) {
  return Error{"", "unsupported operand types for " + std::string(op) + ": '" +
                       std::string(KindName(a)) + "' and '" + std::string(KindName(b)) + "'"};
}

}  // namespace

std::string_view KindName(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::kNull:
      return "null";
    case Value::Kind::kBool:
      return "bool";
    case Value::Kind::kInt:
      return "int";
    case Value::Kind::kDouble:
      return "float";
    case Value::Kind::kString:
      return "string";
    case Value::Kind::kList:
      return "list";
    case Value::Kind::kMap:
      return "map";
    case Value::Kind::kRecord:
      return "record";
    case Value::Kind::kFunction:
      return "function";
  }
  return "value";
}

// Mixed int and float compare as doubles, so 1 == 1.0 holds; lists compare element by element with
// these same rules, and other kinds fall back to Value's own ==.
bool ValuesEqual(const Value& a, const Value& b) {
  if (IsNumeric(a) && IsNumeric(b)) {
    if (BothIntegral(a, b)) return AsInteger(a) == AsInteger(b);
    return AsReal(a) == AsReal(b);
  }
  if (a.IsList() && b.IsList()) {
    const List& x = a.AsList();
    const List& y = b.AsList();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
      if (!ValuesEqual(x[i], y[i])) return false;
    }
    return true;
  }
  return a == b;
}

bool ValuesLess(const Value& a, const Value& b) {
  if (IsNumeric(a) && IsNumeric(b)) {
    if (BothIntegral(a, b)) return AsInteger(a) < AsInteger(b);
    return AsReal(a) < AsReal(b);
  }
  if (a.IsString() && b.IsString()) return a.AsString() < b.AsString();
  if (a.IsList() && b.IsList()) {
    const List& x = a.AsList();
    const List& y = b.AsList();
    // Lexicographic: the first unequal pair decides, and a prefix is less than the longer list,
    // e.g. [1, 2] < [1, 2, 0].
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
      if (ValuesEqual(x[i], y[i])) continue;
      return ValuesLess(x[i], y[i]);
    }
    return x.size() < y.size();
  }
  // Kinds that do not order answer false both ways, so neither a < b nor b < a holds.
  return false;
}

bool ValueIn(const Value& needle, const Value& haystack) {
  switch (haystack.kind()) {
    case Value::Kind::kList:
      for (const Value& v : haystack.AsList()) {
        if (ValuesEqual(needle, v)) return true;
      }
      return false;
    case Value::Kind::kString:
      // A byte-wise substring test; a non-string needle is never found, and the empty text is
      // found in every text.
      return needle.IsString() && haystack.AsString().find(needle.AsString()) != std::string::npos;
    case Value::Kind::kMap:
      return needle.IsString() && haystack.AsMap().contains(needle.AsString());
    case Value::Kind::kRecord:
      if (!needle.IsString()) return false;
      // Records are searched by field name, not by field value.
      for (std::string_view f : haystack.AsRecord().FieldNames()) {
        if (f == needle.AsString()) return true;
      }
      return false;
    default:
      return false;
  }
}

Result<Value> Arithmetic(Op op, const Value& a_in, const Value& b_in) {
  static constexpr std::string_view kSymbols[] = {"+", "-", "*", "/", "%"};
  // The index needs the five arithmetic ops to follow kAdd in the order of kSymbols.
  std::string_view symbol = kSymbols[static_cast<int>(op) - static_cast<int>(Op::kAdd)];
  // A missing operand counts as nothing of the other's kind, so that a missing
  // value does not stop a page.
  Value a_null, b_null;
  const Value* a = &a_in;
  const Value* b = &b_in;
  if (a->IsNull()) a = &(a_null = Neutral(*b));
  if (b->IsNull()) b = &(b_null = Neutral(*a));
  if (IsNumeric(*a) && IsNumeric(*b)) {
    bool integral = BothIntegral(*a, *b);
    if (integral) {
      std::int64_t x = AsInteger(*a), y = AsInteger(*b), r = 0;
      switch (op) {
        case Op::kAdd:
          // On overflow the case breaks and control falls to the double path, so the int64 maximum
          // + 1 gives a float rather than wrapping.
          if (!__builtin_add_overflow(x, y, &r)) return Value(r);
          break;
        case Op::kSub:
          if (!__builtin_sub_overflow(x, y, &r)) return Value(r);
          break;
        case Op::kMul:
          if (!__builtin_mul_overflow(x, y, &r)) return Value(r);
          break;
        case Op::kMod: {
          if (y == 0) return Error{"", "integer modulo by zero"};
          // Answered directly because the int64 minimum % -1 overflows in C++; any x % -1 is 0
          // anyway.
          if (y == -1) return Value(std::int64_t{0});
          r = x % y;
          // E.g. -7 % 3: C++ gives -1, the signs differ, so r becomes 2.
          if (r != 0 && ((r < 0) != (y < 0))) r += y;  // Python: the sign of the divisor
          return Value(r);
        }
        // kDiv has no integer case, so integer division always yields a float, e.g. 7 / 2 gives
        // 3.5.
        default:
          break;
      }
    }
    double x = AsReal(*a), y = AsReal(*b);
    switch (op) {
      case Op::kAdd:
        return Value(x + y);
      case Op::kSub:
        return Value(x - y);
      case Op::kMul:
        return Value(x * y);
      case Op::kDiv:
        if (y == 0) return Error{"", "division by zero"};
        return Value(x / y);
      case Op::kMod: {
        if (y == 0) return Error{"", "float modulo by zero"};
        double r = std::fmod(x, y);
        // The same sign rule for floats: fmod(-7.5, 2) is -1.5, adjusted to 0.5.
        if (r != 0 && ((r < 0) != (y < 0))) r += y;
        return Value(r);
      }
      default:
        break;
    }
  }
  if (op == Op::kAdd && a->IsString() && b->IsString()) {
    std::string s = a->AsString();
    s += b->AsString();
    // The joined text is marked safe only when both parts are.
    return Value(std::move(s), a->safe() && b->safe());
  }
  if (op == Op::kAdd && a->IsList() && b->IsList()) {
    List l = a->AsList();
    l.insert(l.end(), b->AsList().begin(), b->AsList().end());
    return Value(std::move(l));
  }
  // The message names the original kinds, so a null operand is reported as 'null'.
  return OperandError(symbol, a_in, b_in);
}

}  // namespace tmpl
