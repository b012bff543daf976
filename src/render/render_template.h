// Executing a page's template: parsed once per run, cached by its full path.
#pragma once

#include <string>

#include "tmpl/result.h"
#include "tmpl/value.h"
#include "tree/tree_node.h"

namespace quorvel::render {

// Sets `CurrentContext` and `CurrentTreeNode`, then executes the template `templateDir`/`name`
// with `context`. A template that does not parse ends the run (status 2); an execution
// error is returned.
tmpl::Result<std::string> renderTemplate(const std::string& name, tree::TreeNode& node,
                                         const tmpl::Map& context);

}  // namespace quorvel::render
