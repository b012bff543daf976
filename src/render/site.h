// The state of one build: the site-wide configuration, the template engine with its parsed
// templates and filters, the template functions and the observers of written pages. What
// the folders above keep per run (the collection cache, script filters, image claims) they
// hang on the site through the hooks and filters they install, so it lives and dies with it.
//
// app/ makes one Site per run and hands it down; nothing here is process-wide, so two
// builds may run in one process one after the other. Main thread only: jobs on the workers
// get copies of what they need.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "config/global_config.h"
#include "config/path_config.h"
#include "tmpl/filter.h"
#include "tmpl/template.h"
#include "tmpl/value.h"
#include "tree/tree_node.h"
#include "webrequest/cache.h"

namespace quorvel::render {

// A page the page loop has just written; the references hold during the call only.
struct WrittenPage {
  const tree::TreeNode& Node;
  const std::string& InputFile;  // "InputString" for a page made from a configured text
  const std::string& OutputFile;
  const config::PathConfig& Config;  // the page's effective configuration
};

struct Site;

// A template function of the program: called with the run, the node whose page is
// rendering (null where no page is: collection texts) and the call's arguments.
using SiteFunction = std::function<tmpl::Result<tmpl::Value>(Site& site, tree::TreeNode* page,
                                                             std::span<const tmpl::Value> args)>;

struct Site {
  // `config` with its Directories set; the templates directory is the input's "templates",
  // whose files are read as every other file of the run (regular files only).
  explicit Site(config::GlobalConfig config);
  Site(const Site&) = delete;
  Site& operator=(const Site&) = delete;

  const config::GlobalConfig Config;
  tmpl::Engine engine;
  // fnRequest and fnRender of every context; installed by collections (above this folder).
  // Until then a call fails cleanly.
  SiteFunction RequestFn;
  SiteFunction RenderFn;
  // Expands the collections of a configured node, answering the first failure; installed by
  // collections.
  tree::CollectionsHook handleCollections;
  // Called on the main thread after each page is written (the sitemap and the link check
  // collect the pages through them).
  std::vector<std::function<void(const WrittenPage&)>> page_observers;
  // The remote documents and images fetched in this run (collections, fnRequest, image
  // filters and their jobs); a later run fetches again.
  webrequest::Cache web;
};

// What the program's filters see of the execution that calls them: the run, the context
// and the node of the page being rendered (null outside a page: collection texts).
struct PageScope : tmpl::Scope {
  PageScope(Site& s, const tmpl::Map& c, tree::TreeNode* n) : site(s), context(c), node(n) {}
  Site& site;
  const tmpl::Map& context;
  tree::TreeNode* node;
};

// The scope of the execution that calls a filter; nullptr when it was given none.
const PageScope* ScopeOf(const tmpl::FilterArgs& args);

// The node whose page calls a filter; nullptr outside a page.
tree::TreeNode* PageNodeOf(const tmpl::FilterArgs& args);

}  // namespace quorvel::render
