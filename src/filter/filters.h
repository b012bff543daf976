// The program's own template filters: markdown, json, relative_path, dump (and, in their
// own files, image_process and the script filters).
//
// Registered in the run's engine before it parses a template. They run on the main thread
// inside template execution and read the page being rendered from the execution's scope
// (render::PageScope); they fail only with an engine error naming the sender ("filter:json").
#pragma once

#include "tmpl/filter.h"

namespace quorvel::filter {

// Adds the program's filters to a run's registry (markdown replaces a filter of that name);
// answers the engine's complaint about a name that is taken.
[[nodiscard]] tmpl::Status RegisterBuiltins(tmpl::FilterRegistry& registry);

tmpl::Result<tmpl::Value> MarkdownFilter(const tmpl::FilterArgs& args);
tmpl::Result<tmpl::Value> JSONFilter(const tmpl::FilterArgs& args);
tmpl::Result<tmpl::Value> RelativePathFilter(const tmpl::FilterArgs& args);
tmpl::Result<tmpl::Value> DumpFilter(const tmpl::FilterArgs& args);

}  // namespace quorvel::filter
