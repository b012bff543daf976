// The phases of one run, on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/global_config.h"
#include "render/site.h"
#include "tree/tree_node.h"

namespace quorvel::app {

class WrittenPages;

// One build of the site that a configuration describes (its Directories set from the
// command line), with a Site of its own. Failures end the process; nothing of the build
// outlives the object, so a process may build several sites one after the other. A build
// of -serve keeps it after the run to render pages again (serve_builds.h).
class Build {
 public:
  explicit Build(const config::GlobalConfig& config);
  ~Build();
  Build(const Build&) = delete;
  Build& operator=(const Build&) = delete;

  // Script filters, content tree, pages, then Finish and the assets and web server
  // configuration before the jobs; strictly in that order.
  void Full(bool check);

  // Renders the page sources `name` of their nodes again, then Finish.
  void Again(const std::vector<std::pair<tree::TreeNode*, std::string>>& pages, bool check);

  render::Site& site() { return site_; }
  tree::TreeNode& root() { return root_; }
  // Whether Full registered script filters of the site.
  bool script_filters() const { return script_filters_; }

 private:
  // The sitemap, then (with `before_jobs`) what comes before the jobs are waited for, the
  // wait and, with `check`, the link check.
  void Finish(bool check, const std::function<void()>& before_jobs);

  render::Site site_;
  std::unique_ptr<WrittenPages> pages_;
  tree::TreeNode root_;
  bool script_filters_ = false;
};

// A Build run once: Full.
void Run(const config::GlobalConfig& config, bool check);

}  // namespace quorvel::app
