// Which names of the content and asset trees are published. A name starting with "." is a
// tool's or the system's file (.git, .env, .DS_Store), not content, with two exceptions a
// site needs: ".well-known" (certificates, security.txt), copied with all it holds, and
// ".htaccess" files the author placed.
#pragma once

#include <string_view>

namespace quorvel::tree {

// Whether the entry `name` is left out of the output.
bool IsHiddenName(std::string_view name);

// Whether `rel`, a path of "/"-separated names below a copied directory, is left out: one
// of its names is hidden, and no ".well-known" above that name holds it.
bool IsHiddenPath(std::string_view rel);

}  // namespace quorvel::tree
