// The template functions fnRequest and fnRender, held in every template context.
#pragma once

#include <span>

#include "render/site.h"
#include "tmpl/result.h"
#include "tmpl/value.h"
#include "tree/tree_node.h"

namespace quorvel::collections {

// fnRequest(url, ...): the JSON document at the text of `url` (cached per URL). A failing
// fetch answers the final error that ends the run with its message.
tmpl::Result<tmpl::Value> RequestFn(render::Site& site, tree::TreeNode* page,
                                    std::span<const tmpl::Value> args);

// fnRender(templateFilename, subDir, ctx[, dataKey[, body]], ...): appends a hidden
// generated page below `page`, the node whose page is rendering; returns an empty value.
// Fails (as an error of the calling template) with fewer than three arguments, from a
// context of no page (collection texts, while the content tree is read), and for a
// sub-directory that goes back with ".."; a failing collection of the new directory answers
// its final error.
tmpl::Result<tmpl::Value> RenderFn(render::Site& site, tree::TreeNode* page,
                                   std::span<const tmpl::Value> args);

}  // namespace quorvel::collections
