// Decoding a fetched JSON document into the program's values.
#pragma once

#include <optional>
#include <string_view>

#include "helper/value.h"

namespace quorvel::webrequest {

// The document in `body`: a map for a JSON object, a list of maps for an array of objects
// (null elements, and a body that is just null, count as empty objects). Numbers become
// doubles, null an empty value. Anything else (malformed JSON, invalid UTF-8, nesting
// deeper than 1024 levels, a top level that is a scalar or holds a non-object element)
// gives nothing. Any thread; no state.
std::optional<helper::Value> DecodeDocument(std::string_view body);

}  // namespace quorvel::webrequest
