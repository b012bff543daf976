#include "js/limits.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace js::detail {
namespace {

using Clock = std::chrono::steady_clock;
using State = Interpreter::State;

// Every block carries its size in front, since Duktape's free and realloc do not say it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// Enough for the error that stops a script past its deadline. The checks between
// instructions and on calls grant it when they throw; the allocator grants nothing, so a
// built-in that goes on allocating past the deadline fails (its error is then the
// interpreter's preallocated one, which has no place).
constexpr std::size_t kGraceBytes = 64 << 10;

// The interpreter whose run this thread executes, for the native stack check, which Duktape
// calls without saying which heap it is in.
thread_local State* running = nullptr;

std::size_t& BlockSize(void* block) {
  return *static_cast<std::size_t*>(block);
}

// Whether a run (or the taking of what it threw) is going on and past its deadline.
bool PastDeadline(State& state) {
  if (state.deadline == Clock::time_point::max()) return false;
  if (!state.timed_out && Clock::now() > state.deadline) state.timed_out = true;
  return state.timed_out;
}

// Whether `growth` more bytes may be allocated now; notes the limit that refuses them. The
// clock is read for large blocks and every 64th small one: scripts make small ones by the
// million, while the built-ins that run long without them make large ones.
bool Grant(State& state, std::size_t growth) {
  if (growth > state.options.memory_limit - state.used) {
    // Noted only as the first limit met: past the deadline, the time is what stopped it.
    if (!state.timed_out) state.over_limit = true;
    return false;
  }
  if (!state.timed_out && growth < 4096 && (++state.allocations & 63) != 0) return true;
  if (!PastDeadline(state)) return true;
  if (growth > state.grace) {
    state.grace = 0;
    return false;
  }
  state.grace -= growth;
  return true;
}

// Answers whether the run is past its deadline for a check that throws when it is, and then
// grants the memory that the error it throws needs.
bool StopsHere(State& state) {
  if (!PastDeadline(state)) return false;
  state.grace = kGraceBytes;
  return true;
}

std::string Milliseconds(std::chrono::milliseconds time) {
  return std::to_string(time.count()) + " ms";
}

// What a failed run threw: its text form and the place where it was thrown.
struct Thrown {
  std::string text;
  std::string place;
};

// Longest time that taking the text of a thrown value may take.
constexpr std::chrono::milliseconds kThrownTextTime{1'000};

// The text and place of the value a failed run left at the top of the stack, which this pops.
// Both come from script code (toString, accessors of the thrown object), which may throw or
// never end: they are taken in a protected call of their own, under a time limit of its own,
// and a value whose text cannot be taken is named as such.
Thrown TakeThrown(State& state) {
  Thrown thrown;
  state.timed_out = false;
  state.grace = 0;
  state.deadline = Clock::now() + std::min(kThrownTextTime, state.options.time_limit);
  State* outer = running;
  running = &state;
  auto take = [](duk_context* ctx, void* udata) -> duk_ret_t {
    auto& out = *static_cast<Thrown*>(udata);
    out.place = ErrorPlace(ctx, -1);
    out.text = ErrorText(ctx, -1);
    return 0;
  };
  duk_int_t rc = duk_safe_call(state.ctx, take, &thrown, 1, 1);
  running = outer;
  state.deadline = Clock::time_point::max();
  duk_pop(state.ctx);
  if (rc != DUK_EXEC_SUCCESS) return {"a thrown value whose text could not be taken", ""};
  return thrown;
}

}  // namespace

void* Allocate(void* udata, duk_size_t size) {
  auto& state = *static_cast<State*>(udata);
  if (!Grant(state, size)) return nullptr;
  void* block = std::malloc(kHeader + size);
  if (!block) return nullptr;
  BlockSize(block) = size;
  state.used += size;
  return static_cast<char*>(block) + kHeader;
}

void Free(void* udata, void* ptr) {
  if (!ptr) return;
  auto& state = *static_cast<State*>(udata);
  void* block = static_cast<char*>(ptr) - kHeader;
  state.used -= BlockSize(block);
  std::free(block);
}

void* Reallocate(void* udata, void* ptr, duk_size_t size) {
  if (!ptr) return Allocate(udata, size);
  if (size == 0) {
    Free(udata, ptr);
    return nullptr;
  }
  auto& state = *static_cast<State*>(udata);
  void* block = static_cast<char*>(ptr) - kHeader;
  std::size_t old_size = BlockSize(block);
  if (size > old_size && !Grant(state, size - old_size)) return nullptr;
  void* grown = std::realloc(block, kHeader + size);
  if (!grown) return nullptr;
  BlockSize(grown) = size;
  state.used = state.used - old_size + size;
  return static_cast<char*>(grown) + kHeader;
}

base::Status Limited(State& state, const std::function<void()>& body) {
  const Clock::time_point start = Clock::now();
  std::chrono::nanoseconds time = state.options.time_limit;
  state.deadline_from_budget = false;
  if (state.options.budget && state.options.budget->left() < time) {
    time = state.options.budget->left();
    state.deadline_from_budget = true;
  }
  const std::string budget_text = state.options.budget
                                      ? "the scripts of this run took longer than their total "
                                        "limit of " +
                                            Milliseconds(state.options.budget->total())
                                      : std::string();
  if (time.count() <= 0) return base::Fail("script stopped: " + budget_text);

  state.timed_out = false;
  state.over_limit = false;
  state.grace = 0;
  state.deadline = start + time;
  State* outer = running;
  running = &state;
  auto run = [](duk_context*, void* udata) -> duk_ret_t {
    (*static_cast<const std::function<void()>*>(udata))();
    return 0;
  };
  duk_context* ctx = state.ctx;
  duk_idx_t top = duk_get_top(ctx);
  duk_int_t rc = duk_safe_call(ctx, run, const_cast<std::function<void()>*>(&body), 0, 1);
  running = outer;
  state.deadline = Clock::time_point::max();
  if (rc == DUK_EXEC_SUCCESS) {
    if (state.options.budget) state.options.budget->Spend(Clock::now() - start);
    duk_set_top(ctx, top);
    return tmpl::Status();
  }
  const bool over_limit = state.over_limit;
  const bool timed_out = state.timed_out;
  const Thrown thrown = TakeThrown(state);
  if (state.options.budget) state.options.budget->Spend(Clock::now() - start);
  duk_set_top(ctx, top);
  if (over_limit) {
    return base::Fail("script stopped: it used more than the memory limit of " +
                      std::to_string(state.options.memory_limit >> 20) + " MiB (" + thrown.text +
                      ")");
  }
  if (timed_out) {
    // What the interpreter threw to stop the script says nothing useful; where it stood does.
    return base::Fail("script stopped: " +
                      (state.deadline_from_budget ? budget_text
                                                  : "it ran longer than the limit of " +
                                                        Milliseconds(state.options.time_limit)) +
                      (thrown.place.empty() ? "" : " (at " + thrown.place + ")"));
  }
  return base::Fail(thrown.text);
}

}  // namespace js::detail

bool JsExecTimedOut(void* udata) {
  return js::detail::StopsHere(*static_cast<js::Interpreter::State*>(udata));
}

int JsNativeStackCheck() {
  // The matcher of regular expressions steps down here millions of times a second: the clock
  // is read on every 256th call only.
  thread_local unsigned calls = 0;
  js::Interpreter::State* state = js::detail::running;
  if (!state) return 0;
  if (!state->timed_out && (++calls & 0xff) != 0) return 0;
  return js::detail::StopsHere(*state) ? 1 : 0;
}
