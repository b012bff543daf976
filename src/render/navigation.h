// The navigation of the whole content tree as seen from one page.
#pragma once

#include <vector>

#include "config/value.h"
#include "helper/result.h"
#include "render/nav_element.h"
#include "tree/tree_node.h"

namespace quorvel::render {

struct Navigation {
  config::MapString NavMap;              // top level by output name
  config::List NavSlice;                 // top level in tree order
  std::vector<NavElementPtr> NavActive;  // active entries from the top level down
};

// Builds the navigation for a page of `node`; a bad IgnoreForNav pattern answers a final
// error.
helper::Result<Navigation> buildNavigation(const tree::TreeNode& node);

}  // namespace quorvel::render
