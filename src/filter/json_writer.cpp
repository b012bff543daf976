/*
 * Turns a template value into JSON text. WriteJSON builds a Writer, calls Write at depth 0 and
 * takes the finished string. Write recurses through lists, maps and records, appending to one
 * buffer. Any unsupported value throws a Failure, which WriteJSON catches and turns into an error
 * for the whole value. In pretty mode each element and each closing bracket starts on a new line
 * indented by its depth.
 */
#include "filter/json_writer.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace quorvel::filter {
namespace {

using tmpl::Value;

// Thrown deep inside the recursion so that one bad value ends the whole write at once.
struct Failure {
  std::string message;
};

class Writer {
 public:
  explicit Writer(bool pretty) : pretty_(pretty) {}

  void Write(const Value& v, int depth) {
    using K = Value::Kind;
    switch (v.kind()) {
      case K::kNull:
        out_ += "null";
        return;
      case K::kBool:
        out_ += v.AsBool() ? "true" : "false";
        return;
      case K::kInt:
        out_ += fmt::format("{}", v.AsInt());
        return;
      case K::kDouble:
        Number(v.AsDouble());
        return;
      case K::kString:
        String(v.AsString());
        return;
      case K::kFunction:
        throw Failure{"json: unsupported type: function"};
      case K::kList: {
        const auto& list = v.AsList();
        // Empty containers stay on one line even when pretty.
        if (list.empty()) {
          out_ += "[]";
          return;
        }
        out_ += '[';
        for (size_t i = 0; i < list.size(); ++i) {
          if (i) out_ += ',';
          // Pretty output of [1,2] at depth 0 is "[", then "\n    1,", then "\n    2", then "\n]".
          Newline(depth + 1);
          Write(list[i], depth + 1);
        }
        Newline(depth);
        out_ += ']';
        return;
      }
      case K::kMap: {
        const auto& map = v.AsMap();
        if (map.empty()) {
          out_ += "{}";
          return;
        }
        out_ += '{';
        bool first = true;
        // Members come out in the map's own iteration order.
        for (const auto& [key, value] : map) {
          Member(first, key, value, depth);
        }
        Newline(depth);
        out_ += '}';
        return;
      }
      case K::kRecord: {
        const auto& rec = v.AsRecord();
        auto names = rec.FieldNames();
        if (names.empty()) {
          out_ += "{}";
          return;
        }
        out_ += '{';
        bool first = true;
        // Field order is whatever FieldNames returns.
        for (std::string_view name : names) Member(first, name, rec.Field(name), depth);
        Newline(depth);
        out_ += '}';
        return;
      }
    }
  }

  // Moves the buffer out, leaving the writer empty.
  std::string Take() { return std::move(out_); }

 private:
  // `first` is shared across the calls for one object, so a comma goes before every member but the
  // first.
  void Member(bool& first, std::string_view key, const Value& value, int depth) {
    if (!first) out_ += ',';
    first = false;
    Newline(depth + 1);
    String(key);
    out_ += pretty_ ? ": " : ":";
    Write(value, depth + 1);
  }

  void Newline(int depth) {
    if (!pretty_) return;
    out_ += '\n';
    out_.append(static_cast<size_t>(depth) * 4, ' ');
  }

  // Shortest round trip; exponent form only for very small or very large magnitudes.
  void Number(double d) {
    if (!std::isfinite(d)) throw Failure{"json: unsupported value: " + tmpl::FormatDouble(d)};
    char buf[64];
    double a = std::fabs(d);
    // 1e-7 and 1e21 get exponent form, while 0.5 and 0 get fixed form; with no precision given,
    // to_chars writes the shortest digits that read back to the same double.
    auto fmt = (a != 0 && (a < 1e-6 || a >= 1e21)) ? std::chars_format::scientific
                                                   : std::chars_format::fixed;
    auto res = std::to_chars(buf, buf + sizeof buf, d, fmt);
    out_.append(buf, res.ptr);
  }

  void String(std::string_view s) {
    static const char kHex[] = "0123456789abcdef";
    out_ += '"';
    for (size_t i = 0; i < s.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      switch (c) {
        case '"':
          out_ += "\\\"";
          continue;
        case '\\':
          out_ += "\\\\";
          continue;
        case '\n':
          out_ += "\\n";
          continue;
        case '\r':
          out_ += "\\r";
          continue;
        case '\t':
          out_ += "\\t";
          continue;
        case '<':
          out_ += "\\u003c";
          continue;
        case '>':
          out_ += "\\u003e";
          continue;
        case '&':
          out_ += "\\u0026";
          continue;
        default:
          break;
      }
      if (c < 0x20) {
        out_ += "\\u00";
        out_ += kHex[c >> 4];
        out_ += kHex[c & 15];
      } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(s[i + 2]) == 0xA8 ||
                  static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
        out_ += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
        i += 2;
      } else {
        // All other bytes, including the rest of multi-byte UTF-8, are copied unchanged without
        // any check.
        out_ += static_cast<char>(c);
      }
    }
    out_ += '"';
  }

  bool pretty_;
  std::string out_;
};

}  // namespace

tmpl::Result<std::string> WriteJSON(const Value& value, bool pretty) {
  try {
    Writer w(pretty);
    w.Write(value, 0);
    return w.Take();
  } catch (const Failure& f) {
    // Every Failure is reported under the sender "filter:json".
    return tmpl::MakeError("filter:json", f.message);
  }
}

}  // namespace quorvel::filter
