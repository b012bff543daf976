// Options for building Duktape from its amalgamated source, included before it (and only
// there). The packaged configuration is taken whole; a few options are added on top.
#pragma once

#define DUK_COMPILING_DUKTAPE
#include <duk_config.h>

#include <exception>
#include <stdexcept>

// Duktape errors unwind as C++ exceptions, so destructors in native functions run.
#define DUK_USE_CPP_EXCEPTIONS

// Every so many bytecode instructions Duktape asks the host whether the running script has
// used up its time; a yes throws a RangeError that no script can catch for good.
#define DUK_USE_INTERRUPT_COUNTER
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) JsExecTimedOut(udata)
bool JsExecTimedOut(void* udata);

// Called on every call and every step down of the regular expression matcher; non-zero
// throws a RangeError. The host answers non-zero once the running script is past its time,
// which stops built-ins that run no bytecode between those checks.
#define DUK_USE_NATIVE_STACK_CHECK() JsNativeStackCheck()
int JsNativeStackCheck();
