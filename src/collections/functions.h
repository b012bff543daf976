// The template functions fnRequest and fnRender, held in every template context.
#pragma once

#include <span>

#include "tmpl/result.h"
#include "tmpl/value.h"

namespace quorvel::collections {

// fnRequest(url, ...): the JSON document at the text of `url` (cached per URL). A failing
// fetch ends the run with its message.
tmpl::Result<tmpl::Value> RequestFn(std::span<const tmpl::Value> args);

// fnRender(templateFilename, subDir, ctx[, dataKey[, body]], ...): appends a hidden
// generated page below the node whose page is rendering; returns an empty value. Fails
// (as an error of the calling template) with fewer than three arguments, while no page is
// rendering (while the content tree is read), and for a sub-directory that goes back
// with "..".
tmpl::Result<tmpl::Value> RenderFn(std::span<const tmpl::Value> args);

// Whether handleCollections is running (collection template texts are being rendered).
bool HandlingCollections();

}  // namespace quorvel::collections
