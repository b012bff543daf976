/*
 * Lays a value out in Python's pprint style by trying each value's repr first and breaking it up
 * only when it is wider than the columns left. A value is broken up only if it is a non-empty
 * list, map or text. Printer walks the value recursively and appends everything to out_. Each call
 * carries `indent`, the column the value starts at, and `allowance`, the columns that must stay
 * free after it for closing brackets and commas. Format moves out_ away, so a Printer yields its
 * text once.
 */
#include "tmpl/filters/pretty_print.h"

#include <vector>

#include "tmpl/filters/py_value.h"
#include "tmpl/filters/unicode.h"

namespace tmpl::py {
namespace {

constexpr size_t kWidth = 80;
// Values nested deeper than this are written as their full repr on one line, whatever the width,
// so the recursion depth stays bounded.
constexpr int kMaxDepth = 200;

size_t Columns(const std::string& s) {
  return text::Length(s);
}

class Printer {
 public:
  std::string Format(const Value& v) {
    Write(v, 0, 0, 0);
    return std::move(out_);
  }

 private:
  void Write(const Value& v, size_t indent, size_t allowance, int level) {
    std::string rep = Repr(v);
    // The width left for this value saturates at 0 when indent plus allowance pass 80 columns, so
    // any non-empty container is then broken up.
    size_t max_width = kWidth > indent + allowance ? kWidth - indent - allowance : 0;
    if (Columns(rep) > max_width && level < kMaxDepth) {
      if (v.IsList() && !v.AsList().empty())
        return WriteList(v.AsList(), indent, allowance, level + 1);
      if (v.IsMap() && !v.AsMap().empty()) return WriteMap(v, indent, allowance, level + 1);
      if (v.IsString() && !v.AsString().empty())
        return WriteText(v.AsString(), indent, allowance, level + 1);
    }
    out_ += rep;
  }

  void WriteList(const List& items, size_t indent, size_t allowance, int level) {
    out_ += '[';
    indent += 1;
    for (size_t i = 0; i < items.size(); ++i) {
      bool last = i + 1 == items.size();
      if (i) out_ += ",\n" + std::string(indent, ' ');
      // A non-last element reserves one column for its comma. The last one inherits the enclosing
      // allowance plus one for the closing ']'.
      Write(items[i], indent, last ? allowance + 1 : 1, level);
    }
    out_ += ']';
  }

  void WriteMap(const Value& v, size_t indent, size_t allowance, int level) {
    out_ += '{';
    indent += 1;
    const Map& m = v.AsMap();
    size_t i = 0;
    for (const auto& [key, item] : m) {
      bool last = ++i == m.size();
      std::string rep = StrRepr(key);
      out_ += rep + ": ";
      // A value starts after its key's repr and ": ", hence the +2. For the key 'ab' at indent 1,
      // the value starts at column 1 + 4 + 2 = 7.
      Write(item, indent + Columns(rep) + 2, last ? allowance + 1 : 1, level);
      if (!last) out_ += ",\n" + std::string(indent, ' ');
    }
    out_ += '}';
  }

  // Long text as adjacent literals, split at line ends and then between words.
  void WriteText(const std::string& s, size_t indent, size_t allowance, int level) {
    std::u32string text = text::Decode(s);
    std::vector<std::u32string> lines;
    for (size_t i = 0; i < text.size();) {
      size_t end = text.find(U'\n', i);
      end = end == std::u32string::npos ? text.size() : end + 1;
      lines.push_back(text.substr(i, end - i));
      i = end;
    }
    // Level 1 means the text is the whole value. It is then wrapped in parentheses, which take one
    // column before and one after.
    if (level == 1) {
      indent += 1;
      allowance += 1;
    }
    size_t max_width = kWidth > indent ? kWidth - indent : 0;
    size_t max_width1 = max_width;
    auto rep = [](const std::u32string& t) { return StrRepr(text::Encode(t)); };
    std::vector<std::string> chunks;
    std::string last_rep;
    for (size_t i = 0; i < lines.size(); ++i) {
      last_rep = rep(lines[i]);
      bool last_line = i + 1 == lines.size();
      // Only the last line must also leave room for what follows the text.
      if (last_line) max_width1 = max_width1 > allowance ? max_width1 - allowance : 0;
      if (Columns(last_rep) <= max_width1) {
        chunks.push_back(last_rep);
        continue;
      }
      // Pieces of non-blanks followed by blanks.
      std::vector<std::u32string> parts;
      const std::u32string& line = lines[i];
      for (size_t p = 0; p < line.size();) {
        size_t q = p;
        while (q < line.size() && !text::IsSpace(line[q])) ++q;
        while (q < line.size() && text::IsSpace(line[q])) ++q;
        parts.push_back(line.substr(p, q - p));
        p = q;
      }
      size_t max_width2 = max_width;
      std::u32string current;
      for (size_t j = 0; j < parts.size(); ++j) {
        std::u32string candidate = current + parts[j];
        if (j + 1 == parts.size() && last_line)
          max_width2 = max_width2 > allowance ? max_width2 - allowance : 0;
        // Pieces are added greedily while the repr still fits. A single piece wider than the limit
        // becomes a chunk of its own.
        if (Columns(rep(candidate)) > max_width2) {
          if (!current.empty()) chunks.push_back(rep(current));
          current = parts[j];
        } else {
          current = std::move(candidate);
        }
      }
      if (!current.empty()) chunks.push_back(rep(current));
    }
    // One chunk can only be the repr of the only line, which is last_rep.
    if (chunks.size() == 1) {
      out_ += last_rep;
      return;
    }
    if (level == 1) out_ += '(';
    for (size_t i = 0; i < chunks.size(); ++i) {
      // Later chunks start on new lines at the indent. Python reads adjacent string literals as
      // one string.
      if (i) out_ += "\n" + std::string(indent, ' ');
      out_ += chunks[i];
    }
    if (level == 1) out_ += ')';
  }

  std::string out_;
};

}  // namespace

std::string PrettyFormat(const Value& v) {
  return Printer().Format(v);
}

}  // namespace tmpl::py
