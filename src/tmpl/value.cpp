/*
 * Gives Value its out-of-line behaviour: map lookup, move assignment into a value that owns
 * memory, text forms and equality. AppendTo turns each kind into text and writes doubles through
 * FormatDouble, which picks a positional or scientific layout by exponent and hands the positional
 * case to AppendPlainDouble. Elements inside lists, maps and records go through AppendNested, so
 * strings there appear in Python repr and every kind of null appears as None. operator== compares
 * numbers across int and double, compares lists and maps by shared pointer first and then by
 * contents, and compares records and functions only by identity.
 */
#include "tmpl/value.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tmpl {

const Value* Value::Find(std::string_view key) const {
  if (!IsMap()) return nullptr;
  const Map& m = AsMap();
  // Map uses std::less<>, so the string_view key is looked up without building a std::string.
  auto it = m.find(key);
  return it == m.end() ? nullptr : &it->second;
}

void Value::MoveAssignOwning(Value& o) noexcept {
  // Moved out first: `o` may live inside what this value is about to release.
  Value moved(std::move(o));
  // Release leaves this value a plain null; kind_ and safe_ then come from the moved copy, so
  // MoveFrom constructs the member that matches them.
  Release();
  kind_ = moved.kind_;
  safe_ = moved.safe_;
  MoveFrom(moved);
}

void AppendPlainDouble(double d, std::string& out) {
  if (std::isnan(d)) {
    out += "nan";
    return;
  }
  if (std::isinf(d)) {
    out += d > 0 ? "inf" : "-inf";
    return;
  }
  // The shortest digits that read back as `d`, laid out without an exponent.
  char buf[64];
  // Without a precision, to_chars gives the shortest digits that round-trip, with an exponent of
  // at least two digits, e.g. 0.00012 gives "1.2e-04".
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, res.ptr - buf);
  size_t e_pos = sci.find('e');
  int exp = 0;
  // The '+' is skipped because from_chars does not accept a leading plus; "1.5e+16" yields 16.
  std::from_chars(sci.data() + e_pos + 1 + (sci[e_pos + 1] == '+'), sci.data() + sci.size(), exp);
  std::string_view mantissa = sci.substr(0, e_pos);
  if (mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  // The mantissa without its point, e.g. "1.25" becomes "125".
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  // For 1.2e-04: "0.", then -(-4)-1 = 3 zeros, then "12", giving "0.00012".
  if (exp < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exp - 1), '0');
    out += digits;
  } else if (static_cast<size_t>(exp) + 1 >= digits.size()) {
    out += digits;
    out.append(static_cast<size_t>(exp) + 1 - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<size_t>(exp) + 1);
    out += '.';
    out.append(digits, static_cast<size_t>(exp) + 1);
  }
}

std::string FormatDouble(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "+Inf" : "-Inf";
  // Laid out as Python writes floats: positional for exponents -4..15 ("1000000",
  // "0.0001"), scientific beyond ("1e+16", "1e-05").
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, res.ptr - buf);
  // Unlike from_chars, stoi accepts the '+' of an exponent such as "e+16".
  int exp = std::stoi(std::string(sci.substr(sci.find('e') + 1)));
  if (exp < -4 || exp >= 16) return std::string(sci);
  std::string out;
  AppendPlainDouble(d, out);
  return out;
}

namespace {

// Python's repr of a string, as Django prints strings inside lists and maps.
void AppendRepr(std::string& out, const std::string& s) {
  // Double quotes are used only when the text has a single quote and no double quote, so "it's"
  // prints as "it's" in double quotes; otherwise single quotes, with inner single quotes escaped.
  char quote = (s.find('\'') != std::string::npos && s.find('"') == std::string::npos) ? '"' : '\'';
  out += quote;
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Only the chosen quote is escaped; any other byte is copied as it is.
        if (c == quote) out += '\\';
        out += c;
    }
  }
  out += quote;
}

void AppendNested(std::string& out, const Value& v) {
  if (v.IsString()) {
    AppendRepr(out, v.AsString());
  } else if (v.IsNull()) {
    out += "None";
  } else {
    v.AppendTo(out);
  }
}

}  // namespace

void Value::AppendTo(std::string& out) const {
  switch (kind()) {
    case Kind::kNull:
      // A plain or undefined null writes nothing at top level; only the None keyword writes
      // "None".
      if (IsNoneKeyword()) out += "None";
      return;
    case Kind::kBool:
      out += AsBool() ? "True" : "False";
      return;
    case Kind::kInt: {
      char buf[24];
      auto res = std::to_chars(buf, buf + sizeof buf, AsInt());
      out.append(buf, res.ptr);
      return;
    }
    case Kind::kDouble:
      out += FormatDouble(AsDouble());
      return;
    case Kind::kString:
      out += AsString();
      return;
    case Kind::kList: {
      out += '[';
      bool first = true;
      for (const Value& e : AsList()) {
        if (!first) out += ", ";
        first = false;
        AppendNested(out, e);
      }
      out += ']';
      return;
    }
    case Kind::kMap: {
      out += '{';
      bool first = true;
      // std::map iterates in sorted key order, so the text is the same on every run.
      for (const auto& [k, e] : AsMap()) {
        if (!first) out += ", ";
        first = false;
        AppendRepr(out, k);
        out += ": ";
        AppendNested(out, e);
      }
      out += '}';
      return;
    }
    case Kind::kRecord: {
      const Record& r = AsRecord();
      out += '{';
      bool first = true;
      // Fields appear in the order FieldNames gives.
      for (std::string_view name : r.FieldNames()) {
        if (!first) out += ", ";
        first = false;
        AppendRepr(out, std::string(name));
        out += ": ";
        AppendNested(out, r.Field(name));
      }
      out += '}';
      return;
    }
    case Kind::kFunction:
      out += "<function>";
      return;
  }
}

std::string Value::ToString() const {
  if (IsString()) return AsString();
  std::string out;
  AppendTo(out);
  return out;
}

bool operator==(const Value& a, const Value& b) {
  if (a.IsNumber() && b.IsNumber()) {
    // Two ints compare exactly; a mixed pair compares as doubles, so 1 equals 1.0.
    if (a.IsInt() && b.IsInt()) return a.AsInt() == b.AsInt();
    return a.ToDouble() == b.ToDouble();
  }
  // The safe flag is not compared.
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Value::Kind::kNull:
      // All nulls are equal, including the None keyword and undefined.
      return true;
    case Value::Kind::kBool:
      return a.AsBool() == b.AsBool();
    case Value::Kind::kString:
      return a.AsString() == b.AsString();
    case Value::Kind::kList:
      // The same shared list skips the element-wise comparison, which otherwise recurses through
      // operator==.
      return a.list_ptr() == b.list_ptr() || a.AsList() == b.AsList();
    case Value::Kind::kMap:
      return a.map_ptr() == b.map_ptr() || a.AsMap() == b.AsMap();
    case Value::Kind::kRecord:
      return a.record_ptr() == b.record_ptr();
    case Value::Kind::kFunction:
      return &a.AsFunction() == &b.AsFunction();
    default:
      return false;
  }
}

}  // namespace tmpl
