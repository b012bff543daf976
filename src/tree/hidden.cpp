/*
 * Filters dot-names: IsHiddenName judges one entry, and IsHiddenPath walks a path name by name,
 * stopping at the first ".well-known" (published) or hidden name (left out).
 */
#include "tree/hidden.h"

namespace quorvel::tree {

bool IsHiddenName(std::string_view name) {
  return name.starts_with('.') && name != ".well-known" && name != ".htaccess";
}

bool IsHiddenPath(std::string_view rel) {
  while (!rel.empty()) {
    const size_t slash = rel.find('/');
    const std::string_view name = rel.substr(0, slash);
    if (name == ".well-known") return false;  // copied as it is, dot files included
    if (IsHiddenName(name)) return true;
    if (slash == std::string_view::npos) break;
    rel.remove_prefix(slash + 1);
  }
  return false;
}

}  // namespace quorvel::tree
