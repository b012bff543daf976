// Template contexts: the names every context shares, and the template functions.
#pragma once

#include <memory>

#include "render/site.h"
#include "tmpl/value.h"
#include "tree/tree_node.h"

namespace quorvel::render {

// A new context holding fnRequest, fnRender, AssetsPath and Timestamp (the moment the
// context was made, in whole seconds since the epoch, the same at every call). Its
// functions call the site's, bound to `page`: the node whose page the context is for, or
// null for a context of no page (collection texts, where fnRender fails).
std::unique_ptr<tmpl::Map> NewContext(Site& site, tree::TreeNode* page);

}  // namespace quorvel::render
