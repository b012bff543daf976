// The state behind one interpreter's Duktape heap, and helpers its parts share.
#pragma once

#include <duktape.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "base/result.h"
#include "js/interpreter.h"

namespace js {

struct Interpreter::State {
  duk_context* ctx = nullptr;
  Options options;
  // Bytes the heap holds (without our block headers); an allocation past the limit fails.
  std::size_t used = 0;
  bool over_limit = false;  // in this run, an allocation failed for the limit before the deadline
  // The running load or call ends when this passes; "never" between runs.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  bool deadline_from_budget = false;  // the budget left was shorter than the time limit
  bool timed_out = false;
  // Bytes still granted past the deadline, so that the error that stops the script can be
  // made; beyond them every allocation fails.
  std::size_t grace = 0;
  unsigned allocations = 0;  // counts small allocations between looks at the clock
};

namespace detail {

Interpreter::State& StateOf(duk_context* ctx);

// The text of the error value at `index`: its own text form, and the file and line where
// it was thrown when the interpreter knows them and the text does not already say them.
std::string ErrorText(duk_context* ctx, duk_idx_t index);

// "file:line" where the error value at `index` was thrown, or "" when unknown.
std::string ErrorPlace(duk_context* ctx, duk_idx_t index);

// Throws a script error of kind `code` (DUK_ERR_ERROR, ...) with `message`; it carries the
// place of the script code running, not of the C++ code that throws it.
[[noreturn]] void ThrowError(duk_context* ctx, duk_errcode_t code, const std::string& message);

}  // namespace detail
}  // namespace js
