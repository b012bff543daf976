// Executing a page's template: parsed once per run, cached by the site's engine.
#pragma once

#include <string>

#include "render/site.h"
#include "tmpl/result.h"
#include "tmpl/value.h"
#include "tree/tree_node.h"

namespace quorvel::render {

// Executes the template `name` of the site's templates directory with `context`, the
// context of `node`'s page; the program's filters see both (PageScope). A template that
// does not parse answers a final error (its documented plain line, status 2); an execution
// error is returned as the engine reports it (final when a filter's failure ends the run).
tmpl::Result<std::string> renderTemplate(Site& site, const std::string& name, tree::TreeNode& node,
                                         const tmpl::Map& context);

}  // namespace quorvel::render
