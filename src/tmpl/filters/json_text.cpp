/*
 * Serializes a Value to JSON text by recursive descent. Append switches on the value's kind,
 * writes scalars directly, recurses into lists, maps and records with a depth count, and uses
 * AppendString for strings and keys. JsonText starts at depth 0 and turns the first failure, a
 * function value or nesting past kMaxDepth, into an error Result. Items are separated by ", " and
 * keys by ": ".
 */
#include "tmpl/filters/json_text.h"

#include <fmt/format.h>

#include <cmath>

#include "tmpl/filters/unicode.h"

namespace tmpl::filters {
namespace {

// Append fails past this depth, which bounds the recursion on deeply nested values.
constexpr int kMaxDepth = 200;

void AppendString(std::string& out, std::string_view s) {
  out += '"';
  for (char32_t c : text::Decode(s)) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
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
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          out += static_cast<char>(c);
        } else if (c < 0x10000) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
        } else {
          // Code points above 0xFFFF become a surrogate pair: 0x1F600 gives v = 0xF600, hence d83d
          // and de00.
          char32_t v = c - 0x10000;
          out += fmt::format("\\u{:04x}\\u{:04x}", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
        }
    }
  }
  out += '"';
}

Status Append(std::string& out, const Value& v, int depth) {
  if (depth > kMaxDepth) return MakeError("json", "value nested too deeply");
  switch (v.kind()) {
    case Value::Kind::kNull:
      out += "null";
      return {};
    case Value::Kind::kBool:
      out += v.AsBool() ? "true" : "false";
      return {};
    case Value::Kind::kInt:
      out += std::to_string(v.AsInt());
      return {};
    case Value::Kind::kDouble: {
      double d = v.AsDouble();
      // JSON has no number syntax for NaN or infinity, so the JavaScript spellings are written;
      // finite values use FormatDouble.
      if (std::isnan(d))
        out += "NaN";
      else if (std::isinf(d))
        out += d > 0 ? "Infinity" : "-Infinity";
      else
        out += FormatDouble(d);
      return {};
    }
    case Value::Kind::kString:
      AppendString(out, v.AsString());
      return {};
    case Value::Kind::kList: {
      out += '[';
      bool first = true;
      for (const Value& e : v.AsList()) {
        if (!first) out += ", ";
        first = false;
        if (Status s = Append(out, e, depth + 1); !s.ok()) return s;
      }
      out += ']';
      return {};
    }
    case Value::Kind::kMap: {
      out += '{';
      bool first = true;
      // Keys come out in the map's own iteration order.
      for (const auto& [k, e] : v.AsMap()) {
        if (!first) out += ", ";
        first = false;
        AppendString(out, k);
        out += ": ";
        if (Status s = Append(out, e, depth + 1); !s.ok()) return s;
      }
      out += '}';
      return {};
    }
    case Value::Kind::kRecord: {
      const Record& r = v.AsRecord();
      out += '{';
      bool first = true;
      // Record fields are written like map entries, in FieldNames order.
      for (std::string_view name : r.FieldNames()) {
        if (!first) out += ", ";
        first = false;
        AppendString(out, name);
        out += ": ";
        if (Status s = Append(out, r.Field(name), depth + 1); !s.ok()) return s;
      }
      out += '}';
      return {};
    }
    case Value::Kind::kFunction:
      // A function cannot be represented; the error stops serialization of the whole value.
      return MakeError("json", "a function is not JSON serializable");
  }
  return {};
}

}  // namespace

Result<std::string> JsonText(const Value& v) {
  std::string out;
  // Output built before an error is discarded.
  if (Status s = Append(out, v, 0); !s.ok()) return s.error();
  return out;
}

}  // namespace tmpl::filters
