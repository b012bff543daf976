// Values between the host and scripts.
//
// Into a script: null -> undefined; booleans, numbers, texts -> their script kinds; a
// function -> undefined (scripts reach nothing of the host); maps, lists and records ->
// proxies over the shared value, converted on demand. A proxy's target holds the keys (a
// list's target is an array of its length), so enumeration, `in`, Object.keys and
// JSON.stringify work as on plain objects; each member is converted when first read and
// then kept, so reading it twice gives the same object. Scripts may change a proxy; it then
// converts back like a plain object.
//
// Out of a script: undefined and null -> null; booleans, texts -> their kinds; numbers ->
// whole numbers when integral and exact, else doubles; an unchanged proxy -> the value it
// stands for; arrays (and proxies over lists) -> lists without holes; other objects -> maps
// of their enumerable own properties whose values are not undefined. Nesting deeper than
// kMaxDepth or more than kMaxValues values is an error, not a hang.
//
// Called inside protected calls only: failures are thrown as script errors.
#pragma once

#include <duktape.h>

#include <cstddef>

#include "tmpl/value.h"

namespace js::detail {

constexpr int kMaxDepth = 200;
constexpr std::size_t kMaxValues = 1'000'000;

// Adds the proxy handler and finalizer to the heap's stash.
void InstallConversions(duk_context* ctx);

void PushValue(duk_context* ctx, const tmpl::Value& value);
tmpl::Value ToValue(duk_context* ctx, duk_idx_t index);

// Whether the value at `index` is a proxy that no script changed, holding the same shared
// map, list or record as `value`.
bool IsUnchangedWrapperOf(duk_context* ctx, duk_idx_t index, const tmpl::Value& value);

}  // namespace js::detail
