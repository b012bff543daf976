// Runs the conformance table (cases.json) against the engine.
//
//   tmpl_conformance <folder of cases.json> <scratch folder for templates>
//
// Each case renders its template with its data (converted as json_value.h says) and must
// give the expected output, or an error when one is expected (naming the filter when the
// case says which). Cases in known_failures.txt are faults of the
// engine still open: they are reported but do not fail the run.
#include <simdjson.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "json_value.h"
#include "tmpl/template.h"

namespace fs = std::filesystem;

namespace {

// Names listed in known_failures.txt ("name  # why"), with their reasons.
std::map<std::string, std::string> KnownFailures(const fs::path& file) {
  std::map<std::string, std::string> known;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    size_t hash = line.find('#');
    std::string name = line.substr(0, line.find_first_of(" \t#"));
    known[name] = hash == std::string::npos ? "" : line.substr(hash + 1);
  }
  return known;
}

struct Outcome {
  bool ok = false;
  std::string text;  // the output, or the error message
};

Outcome Render(simdjson::dom::element c, const fs::path& scratch, int index) {
  static const tmpl::Engine engine;
  tmpl::Map context;
  for (auto field : c["data"].get_object())
    context[std::string(field.key)] = tmpl::testing::FromJson(field.value);
  std::string_view text = c["template"].get_string().value();
  tmpl::Result<tmpl::TemplatePtr> parsed = tmpl::MakeError("", "");
  simdjson::dom::object files;
  if (c["files"].get(files) == simdjson::SUCCESS) {
    // Templates of the case in a folder of their own; the case's own text is main.html.
    fs::path dir = scratch / std::to_string(index);
    fs::create_directories(dir);
    for (auto file : files)
      std::ofstream(dir / std::string(file.key))
          << std::string_view(file.value.get_string().value());
    std::ofstream(dir / "main.html") << text;
    parsed = engine.ParseFile((dir / "main.html").string());
  } else {
    parsed = engine.ParseString(text, "conformance");
  }
  if (!parsed.ok()) return {false, parsed.error().message};
  tmpl::Result<std::string> out = tmpl::Execute(*parsed.value(), context);
  if (!out.ok()) return {false, out.error().message};
  return {true, out.value()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tmpl_conformance <cases folder> <scratch folder>\n";
    return 2;
  }
  fs::path folder = argv[1], scratch = argv[2];
  fs::remove_all(scratch);
  simdjson::dom::parser parser;
  simdjson::dom::element cases;
  if (auto error = parser.load((folder / "cases.json").string()).get(cases)) {
    std::cerr << "cannot read cases.json: " << error << "\n";
    return 2;
  }
  std::map<std::string, std::string> known = KnownFailures(folder / "known_failures.txt");
  int total = 0, passed = 0, differences = 0, known_failed = 0, failed = 0;
  std::set<std::string> seen;
  for (simdjson::dom::element c : cases.get_array()) {
    std::string name(c["name"].get_string().value());
    seen.insert(name);
    ++total;
    Outcome got = Render(c, scratch, total);
    std::string_view expected, sender;
    bool want_error = c["expected_error"].get(sender) == simdjson::SUCCESS;
    bool match;
    if (want_error) {
      match = !got.ok && (sender.empty() || got.text.find("(where: " + std::string(sender) + ")") !=
                                                std::string::npos);
    } else {
      expected = c["expected"].get_string().value();
      match = got.ok && got.text == expected;
    }
    std::string_view difference;
    if (match) {
      ++passed;
      if (c["difference"].get(difference) == simdjson::SUCCESS) ++differences;
      if (known.count(name))
        std::cout << "now passes, remove from known_failures.txt: " << name << "\n";
      continue;
    }
    bool is_known = known.count(name) > 0;
    (is_known ? known_failed : failed)++;
    std::cout << (is_known ? "KNOWN " : "FAIL  ") << name
              << "\n  template: " << c["template"].get_string().value() << "\n  expected: "
              << (want_error ? "an error " + std::string(sender) : std::string(expected))
              << "\n  got:      " << (got.ok ? "" : "error: ") << got.text << "\n";
  }
  for (const auto& [name, why] : known) {
    if (!seen.count(name))
      std::cout << "known_failures.txt names an unknown case: " << name << "\n";
  }
  std::cout << "conformance: " << passed << "/" << total << " as expected (" << passed - differences
            << " identical to Django, " << differences << " listed differences), " << known_failed
            << " known engine faults, " << failed << " failures\n";
  return failed == 0 ? 0 : 1;
}
