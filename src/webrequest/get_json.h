// GetJSON: a JSON document by URL, fetched once per run and kept in a cache.
#pragma once

#include <string>

#include "helper/result.h"
#include "tmpl/value.h"
#include "webrequest/cache.h"

namespace quorvel::webrequest {

// The document at `url` (see DecodeDocument), from the run's `cache` when this exact URL text was
// fetched before; the cached value is shared, callers only read it. Logs the body at DEBUG
// before the status and content type are judged. On failure the error's message is the
// whole log line the caller ends the run with: "could not get url '%s' (Error: %s)",
// "could not read body from url '%s' (Error: %s)", "bad status '%d - %s' from url '%s'",
// "is not json '%s' from url '%s'" or "could not read json from '%s': invalid type". The
// body is capped (limits.h): a larger one fails as "could not get url", a document whose
// values would take more than DecodedJSONBudget as "could not read json from '%s': document
// too large: ...".
// Main thread only; a failure leaves no cache entry.
helper::Result<tmpl::Value> GetJSON(Cache& cache, const std::string& url);

}  // namespace quorvel::webrequest
