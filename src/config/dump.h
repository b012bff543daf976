// The value dumper behind DEBUG configuration dumps and the `dump` filter: type names,
// lengths and values, one element per line, one blank of indentation per level, map
// entries in the map's own order, no addresses, no capacities, and no value's own text
// conversion.
#pragma once

#include <string>

#include "config/value.h"

namespace quorvel::config {

// The multi-line dump of `value`, ending with a line break.
std::string Dump(const Value& value);

}  // namespace quorvel::config
