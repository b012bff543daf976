// The program's own template filters: markdown, json, relative_path, dump (and, in their
// own files, image_process and the script filters).
//
// Registered once at process start, before any template is parsed. They run on the main
// thread inside template execution and read `render::CurrentTreeNode`; they fail only with
// an engine error naming the sender ("filter:json").
#pragma once

#include "tmpl/filter.h"

namespace quorvel::filter {

// Adds the program's filters to the engine's registry (markdown replaces a filter of that
// name); a name conflict ends the process with the engine's complaint.
void RegisterBuiltins();

tmpl::Result<tmpl::Value> MarkdownFilter(const tmpl::FilterArgs& args);
tmpl::Result<tmpl::Value> JSONFilter(const tmpl::FilterArgs& args);
tmpl::Result<tmpl::Value> RelativePathFilter(const tmpl::FilterArgs& args);
tmpl::Result<tmpl::Value> DumpFilter(const tmpl::FilterArgs& args);

}  // namespace quorvel::filter
