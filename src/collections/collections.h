// Collections: data sets that a content directory declares in its configuration, read from
// a JSON document at a URL or from the Markdown files of a directory, stored in the node's
// ColMap and, with a NavTemplate, turned into one generated page per entry. Also the
// template functions fnRequest and fnRender.
//
// The tree reader calls handleCollections for every node it configures, and page contexts
// call the template functions, through the hooks of the run's Site that Install() sets (this
// folder sits above tree/ and render/). Main thread only. A failing collection answers the
// whole message of the ERROR line that ends the run (status 1), which the tree walk that
// expands it logs; a template function answers misuse as an error of the template that
// calls it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "render/site.h"
#include "tree/tree_node.h"

namespace quorvel::collections {

// What the run remembers of one URL source beyond its document, which the run's JSON cache
// (webrequest::Cache, shared with fnRequest) holds: how collections have used it.
struct colCacheEntry {
  int hit = 0;                        // uses after the first, which logged "reading collection"
  std::vector<std::string> navnames;  // navigation names generated from it, in order
};

// What the collections of one run keep.
struct Collections {
  std::map<std::string, colCacheEntry> colCache;  // URL sources by rendered URL text; only grows
};

// Handles every collection of `node` (its Collections, then This.Collections), up to the first
// that fails, also in the directories it generates.
[[nodiscard]] helper::Status handleCollections(render::Site& site, Collections& collections,
                                               tree::TreeNode& node);

// Installs handleCollections, fnRequest and fnRender into `site`, with the collections
// state of its run, which the site keeps alive through them. Called by app/ before the
// tree is read; answers that state.
Collections& Install(render::Site& site);

}  // namespace quorvel::collections
