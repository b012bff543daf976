// Decoding a fetched JSON document into the program's values.
#pragma once

#include <cstdint>
#include <string>

#include "helper/result.h"
#include "tmpl/value.h"

namespace quorvel::webrequest {

// The document in `body`: a map for a JSON object, a list of maps for an array of objects
// (null elements, and a body that is just null, count as empty objects). Numbers become
// doubles, null an empty value. Fails with "invalid type" for anything else (malformed
// JSON, invalid UTF-8, nesting deeper than 1024 levels, a top level that is a scalar or
// holds a non-object element), and with a text saying so when the decoded values would
// take more than `max_bytes` of memory; that is measured before anything is built. Any
// thread; no state.
helper::Result<tmpl::Value> DecodeDocument(const std::string& body, std::int64_t max_bytes);

}  // namespace quorvel::webrequest
