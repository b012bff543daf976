// Template filters written in JavaScript: every ".js" file directly in templates/filters
// becomes the filter named after it, calling the function its module yields with the
// input, the parameter and `this.context` (the page being rendered).
//
// RegisterFilters runs once at start-up on the main thread, before any template is parsed;
// the filters run on the main thread inside template execution (each file has its own
// interpreter, never handed to another thread). Failures end the run with the documented
// message: status 1, or 2 for a name that is already taken.
#pragma once

#include <string>

namespace quorvel::filter {

// Registers one filter per script file of `dir` (which may also be a file or unreadable).
void RegisterFilters(const std::string& dir);

}  // namespace quorvel::filter
