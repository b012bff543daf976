// Collections: data sets that a content directory declares in its configuration, read from
// a JSON document at a URL or from the Markdown files of a directory, stored in the node's
// ColMap and, with a NavTemplate, turned into one generated page per entry. Also the
// template functions fnRequest and fnRender.
//
// The tree reader calls handleCollections for every node it configures, and page contexts
// call the template functions, through the hooks of the run's Site that Install() sets (this
// folder sits above tree/ and render/). Main thread only. Every failure of a collection logs
// its message at ERROR and ends the run with status 1; a template function answers misuse as
// an error of the template that calls it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "config/value.h"
#include "render/site.h"
#include "tree/tree_node.h"

namespace quorvel::collections {

// What the run remembers of one URL source.
struct colCacheEntry {
  config::Value data;                 // the document as GetJSON returned it
  int hit = 0;                        // times served from here instead of fetched
  std::vector<std::string> navnames;  // navigation names generated from it, in order
};

// What the collections of one run keep.
struct Collections {
  std::map<std::string, colCacheEntry> colCache;  // URL sources by rendered URL text; only grows
};

// Handles every collection of `node` (its Collections, then This.Collections).
void handleCollections(render::Site& site, Collections& collections, tree::TreeNode& node);

// Installs handleCollections, fnRequest and fnRender into `site`, with the collections
// state of its run, which the site keeps alive through them. Called by app/ before the
// tree is read; answers that state.
Collections& Install(render::Site& site);

}  // namespace quorvel::collections
