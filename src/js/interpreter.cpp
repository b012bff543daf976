#include "js/interpreter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "js/convert.h"
#include "js/heap.h"
#include "js/limits.h"
#include "js/module_loader.h"

namespace js {

extern const std::string_view kUnderscoreSource;

namespace {

using State = Interpreter::State;

// An error thrown outside every protected call. Scripts cannot cause one: every entry runs
// in a protected call, and so does taking the text of what a script threw. What is left is a
// fault of the interpreter itself, after which its heap cannot be used: Duktape forbids
// returning from here.
void Fatal(void*, const char* message) {
  std::fprintf(stderr, "JavaScript interpreter fault: %s\n", message ? message : "unknown");
  std::abort();
}

duk_ret_t ConsoleWrite(duk_context* ctx) {
  std::string line;
  duk_idx_t count = duk_get_top(ctx);
  for (duk_idx_t i = 0; i < count; ++i) {
    if (i > 0) line += ' ';
    duk_size_t length = 0;
    const char* text = duk_safe_to_lstring(ctx, i, &length);
    line.append(text, length);
  }
  State& state = detail::StateOf(ctx);
  if (state.options.console) {
    state.options.console(line);
  } else {
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return 0;
}

duk_ret_t ConsoleNothing(duk_context*) {
  return 0;
}

void InstallConsole(duk_context* ctx) {
  duk_push_global_object(ctx);
  duk_push_object(ctx);
  for (const char* name : {"log", "debug", "info", "warn", "error"}) {
    duk_push_c_function(ctx, ConsoleWrite, DUK_VARARGS);
    duk_put_prop_string(ctx, -2, name);
  }
  for (const char* name : {"dir", "time", "timeEnd", "trace", "assert"}) {
    duk_push_c_function(ctx, ConsoleNothing, DUK_VARARGS);
    duk_put_prop_string(ctx, -2, name);
  }
  duk_put_prop_string(ctx, -2, "console");
  duk_pop(ctx);
}

constexpr const char* kEntryKey = DUK_HIDDEN_SYMBOL("entry");
constexpr const char* kThisCacheKey = DUK_HIDDEN_SYMBOL("thisCache");

}  // namespace

namespace detail {

State& StateOf(duk_context* ctx) {
  duk_memory_functions functions;
  duk_get_memory_functions(ctx, &functions);
  return *static_cast<State*>(functions.udata);
}

void ThrowError(duk_context* ctx, duk_errcode_t code, const std::string& message) {
  duk_push_error_object_raw(ctx, code, nullptr, 0, "%s", message.c_str());
  (void)duk_throw(ctx);
  std::abort();  // not reached: duk_throw does not return
}

std::string ErrorPlace(duk_context* ctx, duk_idx_t index) {
  std::string place;
  index = duk_normalize_index(ctx, index);
  if (!duk_is_error(ctx, index)) return place;
  duk_get_prop_string(ctx, index, "lineNumber");
  duk_get_prop_string(ctx, index, "fileName");
  if (duk_is_number(ctx, -2) && duk_is_string(ctx, -1)) {
    std::string file = duk_get_string(ctx, -1);
    if (!file.empty() && file.front() != '[')
      place = file + ":" + std::to_string(duk_get_int(ctx, -2));
  }
  duk_pop_2(ctx);
  return place;
}

std::string ErrorText(duk_context* ctx, duk_idx_t index) {
  index = duk_normalize_index(ctx, index);
  // The place first: reading it may throw, which must not skip the destructor of the text.
  const std::string place = ErrorPlace(ctx, index);
  duk_size_t length = 0;
  duk_dup(ctx, index);  // the text form replaces the value it is made from
  const char* text = duk_safe_to_lstring(ctx, -1, &length);
  std::string result(text, length);
  duk_pop(ctx);
  // Syntax errors already say "(line N)"; other errors carry the place in properties.
  if (result.find("(line ") != std::string::npos) return result;
  if (!place.empty()) result += " (" + place + ")";
  return result;
}

}  // namespace detail

Interpreter::Interpreter(std::unique_ptr<State> state) : state_(std::move(state)) {}

Interpreter::~Interpreter() {
  if (state_->ctx) duk_destroy_heap(state_->ctx);
}

tmpl::Result<std::unique_ptr<Interpreter>> Interpreter::Create(Options options) {
  auto state = std::make_unique<State>();
  state->options = std::move(options);
  if (!state->options.module_root.empty()) {
    state->options.module_root = detail::RealPath(state->options.module_root);
  }
  state->ctx =
      duk_create_heap(detail::Allocate, detail::Reallocate, detail::Free, state.get(), Fatal);
  if (!state->ctx) return base::Fail("could not create a JavaScript heap");
  std::unique_ptr<Interpreter> interpreter(new Interpreter(std::move(state)));
  State& s = *interpreter->state_;
  tmpl::Status status = detail::Limited(s, [&] {
    duk_context* ctx = s.ctx;
    InstallConsole(ctx);
    detail::InstallConversions(ctx);
    detail::InstallModules(ctx);
    duk_push_lstring(ctx, kUnderscoreSource.data(), kUnderscoreSource.size());
    duk_push_string(ctx, "underscore.js");
    duk_compile(ctx, 0);
    duk_call(ctx, 0);
    // The interpreter's own extras beyond the language: its internals (Duktape.Pointer,
    // finalizers, raw buffers) and host facilities that scripts have no business with.
    duk_push_global_object(ctx);
    for (const char* name :
         {"Duktape", "Buffer", "CBOR", "TextEncoder", "TextDecoder", "performance"}) {
      duk_del_prop_string(ctx, -1, name);
    }
    duk_pop(ctx);
  });
  if (!status)
    return base::Fail("could not set up the JavaScript interpreter: " + status.error().message);
  return interpreter;
}

tmpl::Status Interpreter::Load(const std::string& path) {
  duk_context* ctx = state_->ctx;
  return detail::Limited(*state_, [&] {
    detail::PushModule(ctx, detail::AbsolutePath(path));
    duk_push_global_stash(ctx);
    duk_dup(ctx, -2);
    duk_put_prop_string(ctx, -2, kEntryKey);
  });
}

bool Interpreter::EntryIsFunction() {
  duk_context* ctx = state_->ctx;
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, kEntryKey);
  bool callable = duk_is_callable(ctx, -1);
  duk_pop_2(ctx);
  return callable;
}

tmpl::Result<tmpl::Value> Interpreter::Call(std::span<const Property> this_props,
                                            std::span<const tmpl::Value> args) {
  duk_context* ctx = state_->ctx;
  tmpl::Value result;
  tmpl::Status status = detail::Limited(*state_, [&] {
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kEntryKey);
    duk_push_object(ctx);
    // The objects made for `this` properties last time, by name, reused while they stand
    // for the same shared value and no script has changed them.
    if (!duk_get_prop_string(ctx, -3, kThisCacheKey)) {
      duk_pop(ctx);
      duk_push_bare_object(ctx);
      duk_dup_top(ctx);
      duk_put_prop_string(ctx, -5, kThisCacheKey);
    }
    for (const Property& prop : this_props) {
      duk_get_prop_lstring(ctx, -1, prop.name.data(), prop.name.size());
      if (!detail::IsUnchangedWrapperOf(ctx, -1, prop.value)) {
        duk_pop(ctx);
        detail::PushValue(ctx, prop.value);
        duk_dup_top(ctx);
        duk_put_prop_lstring(ctx, -3, prop.name.data(), prop.name.size());
      }
      duk_put_prop_lstring(ctx, -3, prop.name.data(), prop.name.size());
    }
    duk_pop(ctx);  // the cache
    for (const tmpl::Value& arg : args) detail::PushValue(ctx, arg);
    duk_call_method(ctx, static_cast<duk_idx_t>(args.size()));
    result = detail::ToValue(ctx, -1);
  });
  if (!status) return status.error();
  return result;
}

tmpl::Result<tmpl::Value> Interpreter::Eval(std::string_view source, std::string_view name) {
  duk_context* ctx = state_->ctx;
  tmpl::Value result;
  tmpl::Status status = detail::Limited(*state_, [&] {
    duk_push_lstring(ctx, source.data(), source.size());
    duk_push_lstring(ctx, name.data(), name.size());
    duk_compile(ctx, 0);
    duk_call(ctx, 0);
    result = detail::ToValue(ctx, -1);
  });
  if (!status) return status.error();
  return result;
}

}  // namespace js
