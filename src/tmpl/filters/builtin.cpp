#include "tmpl/filter.h"
#include "tmpl/filters/builtin_support.h"

namespace tmpl {

// The built-in filter library; each family registers itself here.
void RegisterBuiltinFilters(FilterRegistry& registry) {
  filters::RegisterStringFilters(registry);
  filters::RegisterHtmlFilters(registry);
  filters::RegisterTruncateFilters(registry);
  filters::RegisterListFilters(registry);
  filters::RegisterLogicFilters(registry);
  filters::RegisterNumberFilters(registry);
  filters::RegisterDateFilters(registry);
  filters::RegisterUrlFilters(registry);
}

}  // namespace tmpl
