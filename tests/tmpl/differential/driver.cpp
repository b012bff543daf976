// Renders a table of cases with our engine for run_differential.py.
// Input (file named by argv[1]): {"filters": [names], "cases": [{"template", "context"}]}.
// Output (stdout): {"filters": {name: registered}, "results": [{"ok": bool, "phase": "parse"
// or "render" (where it stopped), "text": output or error}]}. Relative names in include and extends
// count from the working directory.
#include <simdjson.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "json_value.h"
#include "tmpl/filter.h"
#include "tmpl/template.h"

namespace {

std::string Json(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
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
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tmpl_differential_driver cases.json\n";
    return 2;
  }
  simdjson::dom::parser parser;
  simdjson::dom::element doc;
  if (auto err = parser.load(argv[1]).get(doc)) {
    std::cerr << "cannot read " << argv[1] << ": " << simdjson::error_message(err) << "\n";
    return 2;
  }
  // The driver's own engine: the built-in filters and nothing of the program.
  const tmpl::Engine engine;
  std::string out = "{\"filters\": {";
  bool first = true;
  for (simdjson::dom::element name : doc["filters"].get_array()) {
    std::string_view n = name.get_string();
    out += (first ? "" : ", ") + Json(n) + ": " + (engine.filters().Has(n) ? "true" : "false");
    first = false;
  }
  out += "}, \"results\": [";
  first = true;
  for (simdjson::dom::element c : doc["cases"].get_array()) {
    std::string_view text = c["template"].get_string();
    tmpl::Value ctx = tmpl::testing::FromJson(c["context"]);
    bool ok = false;
    std::string result;
    const char* phase = "parse";
    auto t = engine.ParseString(text, "case.html");
    if (!t) {
      result = t.error().message;
    } else {
      phase = "render";
      auto r = tmpl::Execute(*t.value(), ctx.IsMap() ? ctx.AsMap() : tmpl::Map{});
      ok = r.ok();
      result = ok ? r.value() : r.error().message;
    }
    out += std::string(first ? "" : ", ") + "{\"ok\": " + (ok ? "true" : "false") +
           ", \"phase\": \"" + phase + "\", \"text\": " + Json(result) + "}";
    first = false;
  }
  out += "]}\n";
  std::cout << out;
  return 0;
}
