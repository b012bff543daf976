// YAML 1.1 resolution of plain scalars and the decoding of free-form `Data` maps.
#pragma once

#include <optional>
#include <string>

#include "config/value.h"
#include "config/yaml_tree.h"
#include "helper/result.h"

namespace quorvel::config {

// The value of a scalar node: quoted scalars are texts; plain ones resolve to null, a
// boolean (y, yes, on, true, ... in any of their three spellings), an integer (decimal,
// 0 octal, 0x hex, 0b binary, "_" ignored), a floating-point number, or a text.
Value ResolveScalar(YamlNode node);

// Decodes a `Data` mapping into a map (null node: absent). Keys become texts in their
// default form, null values the text "<nil>". Fails for a node that is
// not a mapping, that contains itself through an alias, or whose aliases expand to too many
// nodes ("too many alias expansions").
helper::Status DecodeMapString(YamlNode node, MapPtr& out);

// "line L, column C" of a node, for error messages.
std::string Where(YamlNode node);

}  // namespace quorvel::config
