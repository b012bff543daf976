#include "tmpl/filter.h"

namespace tmpl {

// The built-in filter library; each family registers itself here.
void RegisterBuiltinFilters(FilterRegistry& registry) {}

}  // namespace tmpl
