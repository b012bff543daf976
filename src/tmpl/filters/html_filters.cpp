// Filters that produce or protect HTML: escaping, safety marks, line breaks, nested lists,
// tag stripping and JSON script blocks.
#include <fmt/format.h>

#include "tmpl/escape.h"
#include "tmpl/filters/builtin_support.h"
#include "tmpl/filters/json_text.h"
#include "tmpl/filters/py_value.h"
#include "tmpl/filters/strip_tags.h"
#include "tmpl/filters/unicode.h"

namespace tmpl::filters {
namespace {

// FormatList starts at depth 1 and fails beyond this, so at most 200 nested levels are rendered
// and deeper input gets a filter error instead of deeper recursion.
constexpr int kMaxListDepth = 200;

// Escapes text unless it is marked safe (Django's conditional_escape); the result is safe.
Value ConditionalEscape(const Value& v) {
  // Only a safe string passes through; a safe non-string value is still converted with py::Str and
  // escaped.
  if (v.safe() && v.IsString()) return v;
  return Value::Safe(EscapeHtml(py::Str(v)));
}

// Turns "\r\n" and a lone '\r' into '\n', so "a\r\nb\rc" becomes "a\nb\nc"; the line-break filters
// split on '\n' alone.
std::string NormalizeNewlines(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out += '\n';
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string ReplaceNewlines(std::string_view s, std::string_view with) {
  std::string out;
  for (char c : s) {
    if (c == '\n') {
      out += with;
    } else {
      out += c;
    }
  }
  return out;
}

// Paragraphs at blank lines, <br> at single line breaks.
std::string Linebreaks(const std::string& value, bool escape) {
  std::string s = NormalizeNewlines(value);
  std::string out;
  size_t start = 0;
  while (true) {
    // A paragraph ends at the first pair of newlines; a longer run is skipped whole below, so
    // "a\n\n\nb" gives paragraphs "a" and "b".
    size_t end = s.find("\n\n", start);
    std::string_view para = std::string_view(s).substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    // The first paragraph gets no separator; each later one follows a blank line.
    if (!out.empty() || start > 0) out += "\n\n";
    out += "<p>";
    // Escaping comes before '<br>' goes in, so the inserted tags are never escaped. Empty input
    // yields "<p></p>".
    out += ReplaceNewlines(escape ? EscapeHtml(para) : std::string(para), "<br>");
    out += "</p>";
    if (end == std::string::npos) break;
    start = end;
    while (start < s.size() && s[start] == '\n') ++start;
  }
  return out;
}

std::string Linenumbers(const std::string& value, bool escape) {
  std::vector<std::string_view> lines;
  std::string_view s = value;
  for (size_t start = 0;;) {
    size_t end = s.find('\n', start);
    lines.push_back(
        s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Numbers are zero-padded to the digit count of the line count: 10 lines give "01. " to "10. ".
  // A trailing '\n' adds one more, empty, line.
  size_t width = std::to_string(lines.size()).size();
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += fmt::format("{:0{}}. ", i + 1, width);
    out += escape ? EscapeHtml(lines[i]) : std::string(lines[i]);
  }
  return out;
}

std::string EscapeJs(std::string_view s) {
  std::string out;
  for (char32_t c : text::Decode(s)) {
    switch (c) {
      case '\\':
      case '\'':
      case '"':
      case '>':
      case '<':
      case '&':
      case '=':
      case '-':
      case ';':
      case '`':
      case 0x2028:
      case 0x2029:
        out += fmt::format("\\u{:04X}", static_cast<unsigned>(c));
        break;
      default:
        if (c < 32) {
          out += fmt::format("\\u{:04X}", static_cast<unsigned>(c));
        } else {
          text::AppendUtf8(out, c);
        }
    }
  }
  return out;
}

// <li> items of a list whose sublists follow the item they belong to.
Status FormatList(const List& items, int tabs, bool escape, std::string& out) {
  if (tabs > kMaxListDepth) return FilterError("unordered_list", "list nested too deeply");
  std::string indent(static_cast<size_t>(tabs), '\t');
  bool first = true;
  for (size_t i = 0; i < items.size(); ++i) {
    const Value& item = items[i];
    const List* children = nullptr;
    // A list right after an item is that item's sublist and is consumed with it through ++i. A
    // list at the start, or right after another list, is rendered as an item itself.
    if (i + 1 < items.size() && items[i + 1].IsList()) children = &items[++i].AsList();
    if (!first) out += '\n';
    first = false;
    out += indent;
    out += "<li>";
    // With escape on, items that are already safe strings go in as they are; with it off, py::Str
    // output goes in raw.
    out += escape ? ConditionalEscape(item).AsString() : py::Str(item);
    // An empty sublist is dropped, so ["a", []] at depth 1 gives just a tab and "<li>a</li>".
    if (children != nullptr && !children->empty()) {
      out += '\n' + indent + "<ul>\n";
      if (Status s = FormatList(*children, tabs + 1, escape, out); !s.ok()) return s;
      // The closing tag gets its own line, and the indent lines '</li>' up with its '<li>'.
      out += '\n' + indent + "</ul>\n" + indent;
    }
    out += "</li>";
  }
  return {};
}

}  // namespace

void RegisterHtmlFilters(FilterRegistry& r) {
  // escape is Django's conditional escape: text already safe (or escaped) stays as it is.
  AddBuiltin(r, "escape", Arg::kNone, Safety::kKeepsSafe, [](const FilterArgs& a) -> Result<Value> {
    if (a.input.safe() && a.input.IsString()) return a.input;
    return Value::Safe(EscapeHtml(py::Str(a.input)));
  });
  AddBuiltin(r, "force_escape", Arg::kNone, Safety::kKeepsSafe,
             [](const FilterArgs& a) -> Result<Value> {
               // Escapes even text already marked safe, unlike escape.
               return Value::Safe(EscapeHtml(py::Str(a.input)));
             });
  AddBuiltin(r, "safe", Arg::kNone, Safety::kKeepsSafe,
             [](const FilterArgs& a) -> Result<Value> { return Value::Safe(py::Str(a.input)); });
  AddBuiltin(r, "safeseq", Arg::kNone, Safety::kKeepsSafe,
             [](const FilterArgs& a) -> Result<Value> {
               // Each element becomes a safe string; the result stays a list, not one joined
               // string.
               std::optional<List> items = py::Items(a.input);
               if (!items) return FilterError("safeseq", "the value is not a sequence");
               for (Value& item : *items) item = Value::Safe(py::Str(item));
               return Value(std::move(*items));
             });
  AddBuiltin(r, "escapejs", Arg::kNone, Safety::kPlain, [](const FilterArgs& a) -> Result<Value> {
    // The result is marked safe because every quote, '<', '>' and '&' has been replaced by an
    // escape.
    return Value::Safe(EscapeJs(py::Str(a.input)));
  });
  AddBuiltin(r, "linebreaks", Arg::kNone, Safety::kKeepsSafe,
             [](const FilterArgs& a) -> Result<Value> {
               // Escapes only under autoescape and only input that is not already a safe string;
               // the output is safe either way, since the inserted tags are markup.
               bool escape = a.autoescape && !(a.input.safe() && a.input.IsString());
               return Value::Safe(Linebreaks(py::Str(a.input), escape));
             });
  AddBuiltin(r, "linebreaksbr", Arg::kNone, Safety::kKeepsSafe,
             [](const FilterArgs& a) -> Result<Value> {
               bool escape = a.autoescape && !(a.input.safe() && a.input.IsString());
               std::string s = NormalizeNewlines(py::Str(a.input));
               // Escaping before '<br>' goes in keeps the tags intact.
               return Value::Safe(ReplaceNewlines(escape ? EscapeHtml(s) : s, "<br>"));
             });
  AddBuiltin(r, "linenumbers", Arg::kNone, Safety::kKeepsSafe,
             [](const FilterArgs& a) -> Result<Value> {
               bool escape = a.autoescape && !(a.input.safe() && a.input.IsString());
               return Value::Safe(Linenumbers(py::Str(a.input), escape));
             });
  AddBuiltin(r, "striptags", Arg::kNone, Safety::kKeepsSafe,
             [](const FilterArgs& a) -> Result<Value> {
               Result<std::string> stripped = text::StripTags(py::Str(a.input));
               if (!stripped.ok()) return FilterError("striptags", stripped.error().message);
               // Built with Value rather than Value::Safe, so the stripped text is not marked
               // safe.
               return Value(std::move(stripped).value());
             });
  AddBuiltin(
      r, "json_script", Arg::kRequired, Safety::kKeepsSafe,
      [](const FilterArgs& a) -> Result<Value> {
        Result<std::string> json = JsonText(a.input);
        if (!json.ok()) return FilterError("json_script", json.error().message);
        // <, > and & never appear raw inside the script element.
        std::string body;
        // JSON escapes keep the parsed value the same while no raw '<' can close the script
        // element early.
        for (char c : json.value()) {
          if (c == '<')
            body += "\\u003C";
          else if (c == '>')
            body += "\\u003E";
          else if (c == '&')
            body += "\\u0026";
          else
            body += c;
        }
        // The required id argument goes through conditional escape, so an id that is already a
        // safe string goes in unchanged.
        return Value::Safe(fmt::format("<script id=\"{}\" type=\"application/json\">{}</script>",
                                       ConditionalEscape(*a.param).AsString(), body));
      });
  AddBuiltin(r, "unordered_list", Arg::kNone, Safety::kKeepsSafe,
             [](const FilterArgs& a) -> Result<Value> {
               std::optional<List> items = py::Items(a.input);
               if (!items) return FilterError("unordered_list", "the value is not a list");
               std::string out;
               // Top-level items start one tab in; no enclosing <ul> is added here.
               if (Status s = FormatList(*items, 1, a.autoescape, out); !s.ok()) return s.error();
               return Value::Safe(std::move(out));
             });
}

}  // namespace tmpl::filters
