/*
 * Keeps filters in a name-ordered map whose std::less<> comparator lets a string_view name be
 * looked up without building a std::string. Add refuses a name that is taken and Replace refuses
 * one that is absent.
 */
#include "tmpl/filter.h"

#include <fmt/format.h>

namespace tmpl {

Status FilterRegistry::Add(std::string_view name, Filter filter, FastPaths fast) {
  if (filters_.contains(name)) {
    return MakeError("filter registry",
                     fmt::format("filter with name '{}' is already registered", name));
  }
  filters_.emplace(std::string(name), FilterEntry{std::move(filter), fast});
  return {};
}

Status FilterRegistry::Replace(std::string_view name, Filter filter) {
  auto it = filters_.find(name);
  if (it == filters_.end()) {
    return MakeError("filter registry", fmt::format("filter with name '{}' does not exist", name));
  }
  // The entry is overwritten in place, so pointers that Find handed out earlier now reach the new
  // filter, and its fast paths are cleared.
  it->second = FilterEntry{std::move(filter), {}};
  return {};
}

const FilterEntry* FilterRegistry::Find(std::string_view name) const {
  auto it = filters_.find(name);
  return it == filters_.end() ? nullptr : &it->second;
}

}  // namespace tmpl
