/*
 * Renders a value as typed, indented, multi-line text. A Dumper walks the value recursively,
 * appending to one output buffer. It keeps a stack of the containers currently open, so a list,
 * map or record reached again inside itself prints "<already shown>" instead of recursing without
 * end. Dump makes a fresh Dumper per call, so no state carries over between dumps.
 */
#include "config/dump.h"

#include <fmt/format.h>

#include <vector>

namespace quorvel::config {
namespace {

class Dumper {
 public:
  std::string Run(const Value& v) {
    Write(v, 0);
    out_ += '\n';
    return std::move(out_);
  }

 private:
  void Indent(int depth) { out_.append(static_cast<size_t>(depth), ' '); }

  void Quoted(const std::string& s) {
    out_ += '"';
    for (unsigned char c : s) {
      switch (c) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\r':
          out_ += "\\r";
          break;
        case '\t':
          out_ += "\\t";
          break;
        default:
          // Other control bytes and DEL become \x escapes with two lowercase hex digits, for
          // example byte 1 gives \x01. Bytes from 0x80 up are copied unchanged, so UTF-8 text
          // passes through as it is.
          if (c < 0x20 || c == 0x7f) {
            out_ += fmt::format("\\x{:02x}", c);
          } else {
            out_ += static_cast<char>(c);
          }
      }
    }
    out_ += '"';
  }

  // Containers being dumped, to cut cycles.
  bool Active(const void* p) const {
    // A linear scan suffices because the stack holds only the containers on the current path, so
    // its length is the nesting depth.
    for (const void* q : active_) {
      if (q == p) return true;
    }
    return false;
  }

  void Write(const Value& v, int depth) {
    using K = Value::Kind;
    switch (v.kind()) {
      case K::kNull:
        out_ += "(value) <nil>";
        return;
      case K::kBool:
        out_ += v.AsBool() ? "(bool) true" : "(bool) false";
        return;
      case K::kInt:
        out_ += fmt::format("(int64) {}", v.AsInt());
        return;
      case K::kDouble:
        out_ += "(float64) " + tmpl::FormatDouble(v.AsDouble());
        return;
      case K::kString:
        out_ += "(string) ";
        // The length counts bytes and is left out for an empty string, which prints as (string)
        // "".
        if (!v.AsString().empty()) out_ += fmt::format("(len={}) ", v.AsString().size());
        Quoted(v.AsString());
        return;
      case K::kFunction:
        out_ += "(function) <function>";
        return;
      case K::kList: {
        const auto& list = v.AsList();
        out_ += "(list) ";
        // Empty containers return before the cycle check, so an empty list never shows as already
        // shown; its closing brace sits at the parent's depth.
        if (list.empty()) {
          out_ += "{\n";
          Indent(depth);
          out_ += '}';
          return;
        }
        // Only containers on the current path count, so the same list reached twice as siblings is
        // dumped in full both times.
        if (Active(&list)) {
          out_ += "<already shown>";
          return;
        }
        active_.push_back(&list);
        out_ += fmt::format("(len={}) {{\n", list.size());
        for (size_t i = 0; i < list.size(); ++i) {
          Indent(depth + 1);
          Write(list[i], depth + 1);
          out_ += i + 1 < list.size() ? ",\n" : "\n";
        }
        Indent(depth);
        out_ += '}';
        active_.pop_back();
        return;
      }
      case K::kMap: {
        const auto& map = v.AsMap();
        out_ += "(map) ";
        if (map.empty()) {
          out_ += "{\n";
          Indent(depth);
          out_ += '}';
          return;
        }
        if (Active(&map)) {
          out_ += "<already shown>";
          return;
        }
        active_.push_back(&map);
        out_ += fmt::format("(len={}) {{\n", map.size());
        size_t i = 0;
        for (const auto& [key, value] : map) {
          Indent(depth + 1);
          // Keys are wrapped in a Value so they print like strings, for example key "a" gives
          // (string) (len=1) "a".
          Write(Value(key), depth + 1);
          out_ += ": ";
          Write(value, depth + 1);
          out_ += ++i < map.size() ? ",\n" : "\n";
        }
        Indent(depth);
        out_ += '}';
        active_.pop_back();
        return;
      }
      case K::kRecord: {
        const tmpl::Record& rec = v.AsRecord();
        // Records have no empty case: an empty field list still prints its braces on two lines,
        // after the type name and the cycle check.
        out_ += fmt::format("({}) ", rec.TypeName());
        if (Active(&rec)) {
          out_ += "<already shown>";
          return;
        }
        active_.push_back(&rec);
        auto names = rec.FieldNames();
        out_ += "{\n";
        for (size_t i = 0; i < names.size(); ++i) {
          Indent(depth + 1);
          out_ += names[i];
          out_ += ": ";
          Write(rec.Field(names[i]), depth + 1);
          out_ += i + 1 < names.size() ? ",\n" : "\n";
        }
        Indent(depth);
        out_ += '}';
        active_.pop_back();
        return;
      }
    }
  }

  std::string out_;
  // Addresses of the containers being written, innermost last; each is pushed before its children
  // and popped after them.
  std::vector<const void*> active_;
};

}  // namespace

std::string Dump(const Value& value) {
  return Dumper().Run(value);
}

}  // namespace quorvel::config
