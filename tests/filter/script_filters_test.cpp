// Script filters: their failures are the run's last line, answered as values.
#include "filter/script_filters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/global_config.h"
#include "filter/filters.h"
#include "render/site.h"
#include "tests/support/temp_dir.h"
#include "tmpl/template.h"

namespace quorvel::filter {
namespace {

struct ScriptFile {
  std::string name;
  std::string text;
};

// Registration stops at the first failing file, with the error that ends the run.
TEST(ScriptFilters, RegistrationFailures) {
  struct Case {
    std::vector<ScriptFile> files;
    base::Ending ending;
    std::string message;  // the start of the line, after the directory is put in for "@"
  };
  const Case cases[] = {
      {{{"a.js", "exports.f = function(x) { return x; };"}},
       base::Ending::kExit,
       "@/a.js does not contain a function code"},
      {{{"a.js", "module.exports = function(x) {"}},
       base::Ending::kExit,
       "error in javascript vm for '@/a.js' (Error: "},
      {{{"a.js", "module.exports = require('./missing');"}},
       base::Ending::kExit,
       "error in javascript vm for '@/a.js' (Error: "},
      {{{"b.js", "module.exports = function(x) { return x; };"},
        {"json.js", "module.exports = function(x) { return x; };"}},
       base::Ending::kAbort,
       "could not register filter from '@/json.js' (Error: filter with name 'json' is already "
       "registered)"},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    for (const ScriptFile& f : c.files) dir.Write(f.name, f.text);
    render::Site site{config::GlobalConfig{}};
    ASSERT_TRUE(RegisterBuiltins(site.engine.filters()));
    const tmpl::Status registered = RegisterFilters(site.engine.filters(), dir.path());
    ASSERT_FALSE(registered) << c.message;
    std::string expected = c.message;
    expected.replace(expected.find('@'), 1, dir.path());
    EXPECT_EQ(registered.error().ending, c.ending);
    EXPECT_EQ(registered.error().message.substr(0, expected.size()), expected);
  }

  testing::TempDir dir;
  render::Site site{config::GlobalConfig{}};
  const tmpl::Status missing = RegisterFilters(site.engine.filters(), dir.path() + "/nothing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(
      missing.error().message.rfind(
          "could not read from template filters dir '" + dir.path() + "/nothing' (Error: ", 0),
      0u);
}

// A script that throws ends the run with the script's message, which the engine hands on
// unchanged instead of making it an error of the template.
TEST(ScriptFilters, ThrowingScriptEndsTheRunThroughTheEngine) {
  testing::TempDir dir;
  dir.Write("f.js", "module.exports = function(x) { throw new TypeError('bad ' + x); };");
  render::Site site{config::GlobalConfig{}};
  ASSERT_TRUE(RegisterFilters(site.engine.filters(), dir.path()));
  auto t = site.engine.ParseString("{% if 1 %}{{ 'x'|f }}{% endif %}", "t.html");
  ASSERT_TRUE(t);
  auto out = tmpl::Execute(*t.value(), tmpl::Map{});
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().ending, base::Ending::kExit);
  const std::string expected = "error in javascript file '" + dir.path() +
                               "/f.js' while calling returned function (Error: TypeError: bad x";
  EXPECT_EQ(out.error().message.substr(0, expected.size()), expected);
}

}  // namespace
}  // namespace quorvel::filter
