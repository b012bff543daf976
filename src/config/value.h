// The program's dynamic value and the text-keyed map used for `Data`.
//
// Both are the template engine's types, so data hands over to templates without copying.
#pragma once

#include "tmpl/value.h"

namespace quorvel::config {

using Value = tmpl::Value;
using MapString = tmpl::Map;
using MapPtr = tmpl::MapPtr;
using List = tmpl::List;

}  // namespace quorvel::config
