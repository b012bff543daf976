// The time and memory limits of an interpreter's runs (a load, a call, an evaluation).
//
// Duktape asks the host between bytecode instructions whether a script has used up its time,
// but a single built-in call (a join of millions of elements, a sort, a backtracking regular
// expression) runs without instructions. Such calls are stopped from the two places they
// cannot avoid: the allocator refuses once the deadline has passed, and the native stack
// check (called on every call and every step down of the regular expression matcher) fails.
// Either makes the built-in throw; the instruction check then rethrows until the run ends.
//
// Main thread use as for the interpreter; the running state is kept per thread.
#pragma once

#include <duktape.h>

#include <functional>

#include "base/result.h"
#include "js/heap.h"

namespace js::detail {

// Duktape's memory functions; `udata` is the interpreter's State.
void* Allocate(void* udata, duk_size_t size);
void* Reallocate(void* udata, void* ptr, duk_size_t size);
void Free(void* udata, void* ptr);

// Runs `body` inside a protected call under the interpreter's limits: its time limit, or
// less when the shared budget has less left, and its memory limit. A run stopped by a limit
// answers an error that says which.
base::Status Limited(Interpreter::State& state, const std::function<void()>& body);

}  // namespace js::detail
