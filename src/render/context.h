// Template contexts: the names every context shares, and the template functions.
#pragma once

#include <functional>
#include <memory>

#include "helper/value.h"
#include "tmpl/value.h"

namespace quorvel::render {

// The template functions `fnRequest` and `fnRender`. They live in the collections folder,
// above this one, which installs them here at start-up; until then a call fails cleanly.
extern tmpl::Function RequestFn;
extern tmpl::Function RenderFn;

// A new context holding fnRequest, fnRender, AssetsPath and Timestamp (the moment the
// context was made, in whole seconds since the epoch, the same at every call). Becomes
// `CurrentContext`; owned by the caller, who keeps it alive while it is current.
std::unique_ptr<tmpl::Map> NewContext();

}  // namespace quorvel::render
