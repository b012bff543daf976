/*
 * Tests the js Interpreter through its public calls: Create with Options (console sink, per-run
 * time limit, memory limit, shared TimeBudget), Eval of source text with the result converted to a
 * tmpl::Value, Load of a module file, and Call of the loaded entry with properties bound on this
 * and arguments. The helpers record a failed creation, evaluation or expected error as a non-fatal
 * gtest failure and still return something comparable, so one bad case does not hide the rest.
 * TempDir supplies module trees on disk, and Page supplies record values that scripts must see as
 * objects.
 */
#include "js/interpreter.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tmpl {
// gtest finds this overload by argument-dependent lookup, so failed EXPECT_EQ checks on Value
// print its ToString text instead of raw bytes.
void PrintTo(const Value& value, std::ostream* out) {
  *out << value.ToString();
}
}  // namespace tmpl

namespace js {
namespace {

using tmpl::List;
using tmpl::Map;
using tmpl::Value;

// A failed Create is reported with the interpreter's own message, which is the useful part when
// options are rejected.
std::unique_ptr<Interpreter> Make(Options options = {}) {
  auto created = Interpreter::Create(std::move(options));
  EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error().message);
  return std::move(created).value();
}

// On failure the source and message are reported and an empty Value comes back, which compares
// like undefined or null, so the caller's EXPECT_EQ fails visibly as well.
Value Eval(Interpreter& js, std::string_view source) {
  auto result = js.Eval(source);
  EXPECT_TRUE(result.ok()) << source << ": " << (result.ok() ? "" : result.error().message);
  return result.ok() ? result.value() : Value();
}

// The inverse of Eval: a script that unexpectedly succeeds is reported and gives "", so any later
// find or prefix check on the message also fails.
std::string EvalError(Interpreter& js, std::string_view source) {
  auto result = js.Eval(source);
  EXPECT_FALSE(result.ok()) << source;
  return result.ok() ? "" : result.error().message;
}

// A directory of files for one test, removed afterwards.
struct TempDir {
  // mkdtemp rewrites the XXXXXX of the local array in place; path takes a copy before the array
  // goes out of scope.
  TempDir() {
    char pattern[] = "/tmp/js-test-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  // Names may hold subdirectories such as node_modules/pkg/lib/entry.js, so parents are made
  // first; the temporary stream closes at the end of the statement, so the file is complete before
  // any Load reads it.
  void Write(const std::string& name, std::string_view text) const {
    std::filesystem::path file = std::filesystem::path(path) / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  std::string path;
};

// A record with the fields Title and Sub (a list of further pages); FieldNames order is what
// _.keys reports, "Title,Sub".
class Page final : public tmpl::Record {
 public:
  Page(std::string title, List sub) : title_(std::move(title)), sub_(std::move(sub)) {}
  std::string_view TypeName() const override { return "Page"; }
  std::span<const std::string_view> FieldNames() const override {
    static constexpr std::string_view kNames[] = {"Title", "Sub"};
    return kNames;
  }
  // Names other than the two fields give an empty Value.
  Value Field(std::string_view name) const override {
    if (name == "Title") return Value(title_);
    if (name == "Sub") return Value(sub_);
    return Value();
  }

 private:
  std::string title_;
  List sub_;
};

TEST(InterpreterTest, GlobalsAreTheBuiltinsUnderscoreAndConsole) {
  std::vector<std::string> lines;
  Options options;
  options.console = [&](std::string_view line) { lines.emplace_back(line); };
  auto js = Make(options);
  EXPECT_EQ(Eval(*js, "_.map([1, 2, 3], function(x) { return x * 2; }).join(',')"), Value("2,4,6"));
  EXPECT_EQ(Eval(*js, "_.VERSION"), Value("1.4.4"));
  EXPECT_EQ(Eval(*js, "JSON.stringify({a: [1, 'x']}) + Math.max(1, 2)"),
            Value("{\"a\":[1,\"x\"]}2"));
  // Exercises every console method, including ones that produce no line.
  Eval(*js,
       "console.log('a', 1, true, null, undefined, {}); console.warn('w'); console.error();"
       "console.dir({}); console.time('t'); console.timeEnd('t'); console.trace();"
       "console.assert(false); console.debug('d'); console.info('i', 'j')");
  // Only log, warn, error, debug and info reach the sink, each as its arguments joined by single
  // spaces; error() with no arguments gives an empty line, while dir, time, timeEnd, trace and a
  // failed assert give none.
  EXPECT_EQ(lines, (std::vector<std::string>{"a 1 true null undefined [object Object]", "w", "",
                                             "d", "i j"}));
  // Nothing of the host but the console: no require outside modules, no print, no exports.
  EXPECT_EQ(Eval(*js,
                 "[typeof require, typeof print, typeof exports, typeof module, typeof Duktape,"
                 " typeof Buffer, typeof performance].join()"),
            Value("undefined,undefined,undefined,undefined,undefined,undefined,undefined"));
}

TEST(InterpreterTest, ResultsConvertBack) {
  auto js = Make();
  // Array holes and undefined object properties are dropped, null becomes an empty Value, object
  // keys come back in the Map's order, a function becomes an empty Map, and inherited properties
  // are left out.
  struct Case {
    const char* source;
    Value want;
  } cases[] = {
      {"undefined", Value()},
      {"null", Value()},
      {"42", Value(42)},
      {"-7", Value(-7)},
      {"2.5", Value(2.5)},
      {"1e300", Value(1e300)},
      {"'tä<'", Value("tä<")},
      {"true", Value(true)},
      {"[1, , 'b', null]", Value(List{Value(1), Value("b"), Value()})},
      {"({b: 1, a: [true], u: undefined, n: null})",
       Value(Map{{"a", Value(List{Value(true)})}, {"b", Value(1)}, {"n", Value()}})},
      {"(function() {})", Value(Map{})},
      {"var o = Object.create({inherited: 1}); o.own = 2; o", Value(Map{{"own", Value(2)}})},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(*js, c.source), c.want) << c.source;
  // Integral numbers become integers, but a fractional value stays a double, and so does -0, whose
  // sign an integer would lose.
  EXPECT_TRUE(Eval(*js, "2.5").IsDouble());
  EXPECT_TRUE(Eval(*js, "-0").IsDouble());
}

TEST(InterpreterTest, EndlessResultsAreErrors) {
  auto js = Make();
  // A cycle is refused by its nesting depth rather than followed.
  EXPECT_NE(EvalError(*js, "var o = {}; o.self = o; o").find("levels deep"), std::string::npos);
  EXPECT_NE(EvalError(*js, "var a = []; a[4000000000] = 1; a").find("too large"),
            std::string::npos);
  // Forty doublings share their halves, so the script holds little memory, yet the converted tree
  // would have 2^40 leaves; it is refused as too large, as is the sparse array whose length passes
  // four billion.
  EXPECT_NE(
      EvalError(*js, "var x = [1]; for (var i = 0; i < 40; i++) x = [x, x]; x").find("too large"),
      std::string::npos);
}

TEST(InterpreterTest, ErrorsNameTheirPlace) {
  auto js = Make();
  // The place is given by line, here 3 because two newlines follow "1 +", and the end of input
  // where the string is still open.
  EXPECT_EQ(EvalError(*js, "1 +\n\n'unterminated"),
            "SyntaxError: unterminated string (line 3, end of input)");
  // Runtime errors carry the source name and line of the throw, eval:2.
  EXPECT_EQ(EvalError(*js, "\nthrow new TypeError('bad')"), "TypeError: bad (eval:2)");
  // A thrown plain string comes back as its text alone, with no place.
  EXPECT_EQ(EvalError(*js, "throw 'plain'"), "plain");
}

// The text and place of a thrown value are script code too (toString, accessors): one that
// never ends is stopped, one that throws is reported, and the interpreter stays usable.
TEST(InterpreterTest, ThrownValuesWithoutATextAreErrors) {
  // The limit is what stops the endless toString below; without it the first case would never
  // return.
  Options timed;
  timed.time_limit = std::chrono::milliseconds(300);
  auto js = Make(timed);
  // The interpreter's own fallback text for a value whose text form fails.
  EXPECT_EQ(EvalError(*js, "throw {toString: function() { for (;;) {} }}"), "Error");
  // A getter on lineNumber that throws keeps the place from being read, so the whole text is
  // replaced by the fixed wording.
  EXPECT_EQ(EvalError(*js,
                      "var e = new Error('x');\n"
                      "Object.defineProperty(e, 'lineNumber', {get: function() { throw 1; }});\n"
                      "throw e;"),
            "a thrown value whose text could not be taken");
  // A getter on fileName that never ends is stopped by the limit and gives the same fixed wording.
  EXPECT_EQ(EvalError(*js,
                      "var e = new Error('x');\n"
                      "Object.defineProperty(e, 'fileName', {get: function() { for (;;) {} }});\n"
                      "throw e;"),
            "a thrown value whose text could not be taken");
  EXPECT_EQ(Eval(*js, "[1, 2].length"), Value(2));
}

TEST(InterpreterTest, LimitsStopScriptsAndLeaveTheInterpreterUsable) {
  Options timed;
  timed.time_limit = std::chrono::milliseconds(500);
  auto js = Make(timed);
  // The endless inner loop is inside try with a catch and a finally that continues, so the stop
  // must not be something a script can catch or resume past.
  std::string timeout =
      EvalError(*js, "for (;;) { try { while (true) {} } catch (e) {} finally { continue; } }");
  EXPECT_NE(timeout.find("ran longer than the limit of 500 ms"), std::string::npos) << timeout;
  EXPECT_EQ(Eval(*js, "[1, 2].length"), Value(2));

  // A time limit far away, so that a loaded machine still meets the memory limit first.
  Options hungry;
  hungry.time_limit = std::chrono::seconds(60);
  // 16 << 20 is 16777216 bytes, which the message reports as 16 MiB.
  hungry.memory_limit = 16 << 20;
  js = Make(hungry);
  // Each push doubles the length of the last string, so memory grows without bound until the limit
  // stops it.
  std::string memory =
      EvalError(*js, "var a = ['x']; for (;;) a.push(a[a.length - 1] + a[a.length - 1])");
  EXPECT_NE(memory.find("memory limit of 16 MiB"), std::string::npos) << memory;
  // The failed script's global array is dropped and the same interpreter evaluates again after
  // hitting its memory limit.
  EXPECT_EQ(Eval(*js, "a = null; [1, 2].length"), Value(2));
}

// Built-in calls run no bytecode, so the check between instructions does not reach them; the
// limit must stop them anyway, and loads as well as calls.
TEST(InterpreterTest, TimeLimitStopsLongBuiltinsAndLoads) {
  TempDir dir;
  // The catch empties the array on any error, so a failed allocation never ends the load; only the
  // time limit can.
  dir.Write(
      "hoard.js",
      "var a = [];\n"
      "for (;;) { try { a.push(new Array(100000).join('x') + a.length); } catch (e) { a = []; } }");
  struct Case {
    const char* source;
    const char* load;  // a module file to load instead
  } cases[] = {
      {"Array(6000001).join('x').length", nullptr},
      {"var n = []; for (var i = 0; i < 200000; i++) n.push((i * 7919) % 200003);"
       " for (var k = 0; k < 4; k++) n = n.concat(n); n.sort(); n.length",
       nullptr},
      {"/(a+)+b/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!')", nullptr},
      {nullptr, "hoard.js"},
  };
  // Each case gets a fresh interpreter with a 300 ms limit, so one case's stop cannot affect the
  // next.
  for (const Case& c : cases) {
    Options options;
    options.time_limit = std::chrono::milliseconds(300);
    auto js = Make(options);
    auto start = std::chrono::steady_clock::now();
    std::string error =
        c.load ? js->Load(dir.path + "/" + c.load).error().message : EvalError(*js, c.source);
    auto took = std::chrono::steady_clock::now() - start;
    const char* what = c.load ? c.load : c.source;
    // rfind with position 0 is a prefix check: the message must start with this text, and anything
    // appended after it is allowed.
    EXPECT_EQ(error.rfind("script stopped: it ran longer than the limit of 300 ms", 0), 0u)
        << what << ": " << error;
    // Five seconds is far above the limit; the check is that the stop comes promptly, even inside
    // a long built-in or a load.
    EXPECT_LT(took, std::chrono::seconds(5)) << what;
    EXPECT_EQ(Eval(*js, "[1, 2].join()"), Value("1,2")) << what;
  }
}

// Both interpreters share one 400 ms budget while each has 10 s of its own limit.
TEST(InterpreterTest, SharedBudgetBoundsAllRunsTogether) {
  Options options;
  options.time_limit = std::chrono::seconds(10);
  options.budget = std::make_shared<TimeBudget>(std::chrono::milliseconds(400));
  auto first = Make(options);
  auto second = Make(options);
  const char* busy = "var t = Date.now(); while (Date.now() - t < 250) {} 1";
  // The first run spends about 250 ms and finishes within the budget.
  EXPECT_EQ(Eval(*first, busy), Value(1));
  // Well within its own limit, the second run is stopped by what the first left of the budget.
  std::string error = EvalError(*second, busy);
  EXPECT_NE(error.find("script stopped: the scripts of this run took longer than their total "
                       "limit of 400 ms (at eval:1)"),
            std::string::npos)
      << error;
  // With the budget spent, even a trivial script is refused at once, and the message names no
  // place because nothing ran.
  EXPECT_EQ(EvalError(*first, "1"),
            "script stopped: the scripts of this run took longer than their total limit of 400 ms");
}

TEST(InterpreterTest, TemplateValuesReachScriptsOnDemand) {
  TempDir dir;
  // The file's top-level return gives the entry; f delegates to f.body, which each case replaces
  // through Eval, so one loaded entry serves every case, and seen keeps each this.context it was
  // given.
  dir.Write("f.js",
            "seen = []; f = function(input, param) {\n"
            "  seen.push(this.context);\n"
            "  return f.body.call(this, input, param); };\n"
            "return f;");
  auto js = Make();
  ASSERT_TRUE(js->Load(dir.path + "/f.js").ok());
  Value sub = Value(List{Value(tmpl::RecordPtr(std::make_shared<Page>("child", List{})))});
  Value page(tmpl::RecordPtr(std::make_shared<Page>("<home>", sub.AsList())));
  Value context(Map{{"Page", page}, {"Nums", Value(List{Value(1), Value(2.5)})}, {"N", Value()}});
  struct Case {
    const char* body;
    Value input;
    Value want;
  } cases[] = {
      {"return [this.context.Page.Title, this.context.Page.Sub[0].Title, typeof this.context.N]",
       Value(), Value(List{Value("<home>"), Value("child"), Value("undefined")})},
      {"return Object.keys(this.context).join() + ' ' + ('Page' in this.context) + ' ' +"
       " this.context.hasOwnProperty('Nums') + ' ' + ('Nope' in this.context)",
       Value(), Value("N,Nums,Page true true false")},
      {"return JSON.stringify(this.context.Nums) + JSON.stringify(this.context.Page.Sub)", Value(),
       Value("[1,2.5][{\"Title\":\"child\",\"Sub\":[]}]")},
      {"return Array.isArray(input) + ' ' + input.length + ' ' +"
       " input.map(function(x) { return x * 2; }).join() + ' ' + _.reduce(input, function(a, b) {"
       " return a + b; }, 0) + ' ' + _.keys(this.context.Page)",
       Value(List{Value(1), Value(2)}), Value("true 2 2,4 3 Title,Sub")},
      {"return this.context.Page === this.context.Page", Value(), Value(true)},
      {"input.extra = 1; delete input.a; return input",
       Value(Map{{"a", Value(1)}, {"b", Value(2)}}),
       Value(Map{{"b", Value(2)}, {"extra", Value(1)}})},
      {"input.push(3); input[0] = 'x'; return input", Value(List{Value(1), Value(2)}),
       Value(List{Value("x"), Value(2), Value(3)})},
      {"var s = 0; for (var k in input) s += input[k]; return s",
       Value(Map{{"a", Value(1)}, {"b", Value(2)}}), Value(3)},
      {"return _.map(input, function(v, k) { return k + v; }).join() + ' ' +"
       " ({}).hasOwnProperty.call(input, 'toString') + _.has({x: 1}, 'x')",
       Value(Map{{"a", Value(1)}, {"b", Value(2)}}), Value("a1,b2 falsetrue")},
  };
  for (const Case& c : cases) {
    // The body is installed with the same two parameters the entry passes on.
    ASSERT_TRUE(js->Eval(std::string("f.body = function(input, param) {") + c.body + "}").ok());
    // Properties become members of this for the call, and args become its positional arguments,
    // here input.
    Property props[] = {{"context", context}};
    Value args[] = {c.input};
    auto result = js->Call(props, args);
    ASSERT_TRUE(result.ok()) << c.body << ": " << result.error().message;
    EXPECT_EQ(result.value(), c.want) << c.body;
  }
  // A value that comes back unchanged is the very value that went in, and the context's object
  // is made once for as long as it stands for the same map.
  ASSERT_TRUE(js->Eval("f.body = function(input) { return [input, this.context.Page]; }").ok());
  Property props[] = {{"context", context}};
  Value args[] = {page};
  auto result = js->Call(props, args);
  ASSERT_TRUE(result.ok());
  // The same shared record comes back, not a copy rebuilt from its fields.
  EXPECT_EQ(result.value().AsList()[0].record_ptr(), page.record_ptr());
  EXPECT_EQ(result.value().AsList()[1].record_ptr(), page.record_ptr());
  // The first and last calls saw the very same context object, because the same map was passed
  // each time.
  EXPECT_EQ(Eval(*js, "seen[0] === seen[seen.length - 1]"), Value(true));
}

TEST(ModuleLoaderTest, ResolvesLoadsAndCachesModules) {
  TempDir dir;
  // Covers require with and without .js, a JSON file, node_modules packages whose package.json
  // main lacks an extension or points at JSON, index.js when main is absent or package.json is not
  // an object, a module cache (loads stays 1 and util === again), and __dirname.
  dir.Write("main.js",
            "var util = require('./lib/util'), again = require('./lib/util.js');\n"
            "var data = require('./data.json');\n"
            "module.exports = function() {\n"
            "  return [util.twice(2), util === again, loads, data.list[1], require('pkg').name,\n"
            "          require('plain'), require('bare').n, require('json-main').v,\n"
            "          util.dir === __dirname + '/lib', this === undefined, require('odd')];\n"
            "};");
  dir.Write("lib/util.js",
            "loads = (typeof loads === 'number' ? loads : 0) + 1;\n"
            "exports.twice = function(x) { return 2 * x; };\n"
            "exports.dir = __dirname;");
  dir.Write("data.json", "{\"list\": [1, \"two\"]}");
  dir.Write("node_modules/pkg/package.json", "{\"main\": \"lib/entry\"}");
  dir.Write("node_modules/pkg/lib/entry.js", "return {name: 'pkg'};");
  dir.Write("node_modules/plain/index.js", "module.exports = 'plain';");
  dir.Write("node_modules/bare/package.json", "{\"name\": \"bare\"}");
  dir.Write("node_modules/bare/index.js", "exports.n = 7;");
  dir.Write("node_modules/json-main/package.json", "{\"main\": \"./v.json\"}");
  dir.Write("node_modules/json-main/v.json", "{\"v\": true}");
  dir.Write("node_modules/odd/package.json", "[\"main\"]");
  dir.Write("node_modules/odd/index.js", "return 'odd';");
  auto js = Make();
  auto loaded = js->Load(dir.path + "/main.js");
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  // module.exports was replaced by a function, so that function is the entry that Call runs.
  ASSERT_TRUE(js->EntryIsFunction());
  auto result = js->Call({}, {});
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result.value(),
            Value(List{Value(4), Value(true), Value(1), Value("two"), Value("pkg"), Value("plain"),
                       Value(7), Value(true), Value(true), Value(false), Value("odd")}));
}

TEST(ModuleLoaderTest, FailuresNameTheCause) {
  TempDir dir;
  struct Case {
    const char* main;
    const char* error;  // empty: loads, but its value is not a function
  } cases[] = {
      {"require('')", "Error: require: Empty module name"},
      {"require('missing')", "Error: require: Module not found: missing"},
      {"require('./lib/needs-pkg')", "Error: require: Module not found: pkg"},
      {"require('./broken.json')", "Error: require: " /* path and parser text follow */},
      {"\n\nvar x = 'open", "SyntaxError: unterminated string (line 3"},
      {"\nthrow new Error('at load')", "Error: at load ("},
      {"exports.filter = function() {}", ""},
      {"return 42", ""},
  };
  // dir/node_modules/pkg exists, yet the case expects pkg not to be found from lib/, so a package
  // is not looked up in the directory above the requiring module.
  dir.Write("lib/needs-pkg.js", "require('pkg')");
  dir.Write("node_modules/pkg/index.js", "module.exports = 1;");
  dir.Write("broken.json", "{nope");
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "case" + std::to_string(n++) + ".js";
    dir.Write(name, c.main);
    auto js = Make();
    auto loaded = js->Load(dir.path + "/" + name);
    // An empty expected error means the load must succeed, but an exports object or a plain 42 is
    // not a callable entry.
    if (*c.error) {
      ASSERT_FALSE(loaded.ok()) << c.main;
      // Prefix check, since the JSON and syntax cases append a path or a column after the shown
      // text.
      EXPECT_EQ(loaded.error().message.rfind(c.error, 0), 0u) << loaded.error().message;
    } else {
      ASSERT_TRUE(loaded.ok()) << c.main << ": " << loaded.error().message;
      EXPECT_FALSE(js->EntryIsFunction()) << c.main;
    }
  }
  auto js = Make();
  auto missing = js->Load(dir.path + "/none.js");
  ASSERT_FALSE(missing.ok());
  // A missing file is reported with its full path and the system's error text.
  EXPECT_EQ(missing.error().message,
            "Error: could not read " + dir.path + "/none.js: No such file or directory");
}

}  // namespace
}  // namespace js
