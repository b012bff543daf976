// Template filters written in JavaScript: every ".js" file directly in templates/filters
// becomes the filter named after it, calling the function its module yields with the
// input, the parameter and `this.context` (the page being rendered).
//
// RegisterFilters runs once per run on the main thread, before the run's engine parses a
// template; the interpreters live as long as the registry that holds their filters;
// the filters run on the main thread inside template execution (each file has its own
// interpreter, never handed to another thread). Failures end the run with the documented
// message: status 1, or 2 for a name that is already taken.
#pragma once

#include <string>

#include "tmpl/filter.h"

namespace quorvel::filter {

// Registers one filter per script file of `dir` (which may also be a file or unreadable)
// in a run's registry.
void RegisterFilters(tmpl::FilterRegistry& registry, const std::string& dir);

}  // namespace quorvel::filter
