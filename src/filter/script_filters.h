// Template filters written in JavaScript: every ".js" file directly in templates/filters
// becomes the filter named after it, calling the function its module yields with the
// input, the parameter and `this.context` (the page being rendered).
//
// RegisterFilters runs once per run on the main thread, before the run's engine parses a
// template; the interpreters live as long as the registry that holds their filters;
// the filters run on the main thread inside template execution (each file has its own
// interpreter, never handed to another thread). Failures are final errors (base/result.h)
// worded as the run's last line: status 1, or 2 for a name that is already taken; a filter
// that fails answers one through the engine, which hands it on unchanged.
#pragma once

#include <string>

#include "tmpl/filter.h"

namespace quorvel::filter {

// Registers one filter per script file of `dir` (which may also be a file or unreadable)
// in a run's registry, in name order, up to the first file that fails.
[[nodiscard]] tmpl::Status RegisterFilters(tmpl::FilterRegistry& registry, const std::string& dir);

}  // namespace quorvel::filter
