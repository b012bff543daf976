// JavaScript interpreters for the small scripts with which a host program lets its users
// extend it (Duktape underneath).
//
// One Interpreter per script file, kept as long as the script is used: the ECMAScript 5
// built-ins, Underscore.js 1.4.4 as the global `_`, a `console` whose lines go to a sink,
// CommonJS-style modules through `require` (module_loader.h), and nothing else of the host.
// Values cross as tmpl::Value; maps, lists and records reach scripts as objects converted
// on demand (convert.h), so a large document costs only what a script reads of it.
//
// Not thread-safe: one thread at a time uses an interpreter. Failures (unreadable files,
// syntax errors, exceptions, the time and memory limits) are answered as errors whose text
// names the file and line where the interpreter knows them; nothing here logs or ends the
// process. Only a fault of the interpreter itself (an error outside every protected call,
// which no script can cause) aborts, as Duktape requires.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "tmpl/result.h"
#include "tmpl/value.h"

namespace js {

// Time that all loads and calls of the interpreters sharing it may take together, so that a
// host calling scripts many times bounds their total as well as each call. Used by one
// thread at a time, as the interpreters are.
class TimeBudget {
 public:
  explicit TimeBudget(std::chrono::milliseconds total) : total_(total) {}
  std::chrono::milliseconds total() const { return total_; }
  std::chrono::nanoseconds left() const { return total_ - used_; }
  void Spend(std::chrono::nanoseconds time) { used_ += time; }

 private:
  std::chrono::milliseconds total_;
  std::chrono::nanoseconds used_{0};
};

struct Options {
  // Longest time one load or one call may run; a script still running then is stopped.
  std::chrono::milliseconds time_limit{10'000};
  // Shared by the interpreters of one host run; none: only the time limit of each run.
  std::shared_ptr<TimeBudget> budget;
  // Most memory the interpreter's heap may hold; an allocation past it fails in the script.
  std::size_t memory_limit = std::size_t{512} << 20;
  // Receives each console line (without line break); standard output when empty.
  std::function<void(std::string_view line)> console;
  // The directory that `require` may reach: a module whose file, once symbolic links are
  // followed, lies outside it is not found. Empty: any file.
  std::string module_root;
  // Reads a module file whole; its error text names the file and the reason. Empty: the
  // standard library reads it. A host sets its own reader, for example one that refuses
  // FIFOs and devices instead of waiting on them.
  std::function<tmpl::Result<std::string>(const std::string& path)> read_file;
};

// A named value given to a call's `this` object.
struct Property {
  std::string_view name;
  const tmpl::Value& value;
};

class Interpreter {
 public:
  // A fresh interpreter with the built-ins, `_` and `console`.
  static tmpl::Result<std::unique_ptr<Interpreter>> Create(Options options = {});
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Loads the file as a module (module_loader.h); its module value becomes the entry value.
  tmpl::Status Load(const std::string& path);
  // Whether the entry value is callable.
  bool EntryIsFunction();

  // Calls the entry function with `this` a new object holding `this_props` and with `args`
  // as its arguments, and converts its result back. A property whose value holds the same
  // map, list or record as on the previous call gets the same script object again (as long
  // as no script changed that object), so a large context is wrapped once, not per call.
  tmpl::Result<tmpl::Value> Call(std::span<const Property> this_props,
                                 std::span<const tmpl::Value> args);

  // Evaluates `source` as global code and converts its completion value (for tests and
  // tools; `name` appears in error texts).
  tmpl::Result<tmpl::Value> Eval(std::string_view source, std::string_view name = "eval");

  struct State;

 private:
  explicit Interpreter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace js
