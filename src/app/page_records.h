// What a build of -serve keeps of the pages it wrote, to tell whether a change lets it
// render pages again alone instead of building the whole site.
//
// A page may be rendered again alone when its output is its own (no other page or copied
// file writes that file), its rendering called neither image filter (they read and write
// images and claim them), and the site has no collections, no script filters and never
// called fnRender or fnRequest (they change the tree or bring data from elsewhere). A
// changed path that is such a page's source lets it be rendered again; a path that is
// gone and never was part of the site (an editor's temporary file) changes nothing; any
// other path needs a full build. A page rendered again must come out with the same
// effective configuration (its header, merged): else its output file, template or
// sitemap entry may have changed, and the build is done anew in full.
//
// Main thread only, in the build process that owns the site.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/path_config.h"
#include "render/site.h"
#include "tree/tree_node.h"

namespace quorvel::app {

class PageRecords {
 public:
  // Observes the pages `site` writes and the calls of its image filters and template
  // functions; after the site's filters and functions are installed, before the build.
  explicit PageRecords(render::Site& site);
  PageRecords(const PageRecords&) = delete;
  PageRecords& operator=(const PageRecords&) = delete;

  // After the full build of the tree under `root`, whose site has `script_filters` or not:
  // what may be rendered alone.
  void Seal(const tree::TreeNode& root, bool script_filters);

  // The pages (node, page source name) to render again for the changed `paths`; nothing
  // when one of the paths needs a full build. Starts watching the pages rendered again.
  std::optional<std::vector<std::pair<tree::TreeNode*, std::string>>> PagesFor(
      const std::vector<std::string>& paths);

  // Whether the pages rendered since PagesFor came out as recorded (configuration, output
  // file, no image filter or template function called).
  bool SameAsRecorded() const { return same_; }

 private:
  struct Page {
    tree::TreeNode* node = nullptr;
    std::string name;  // in the node's InputFiles
    std::string out_file;
    config::PathConfig config;
    bool impure = false;  // called an image filter
    bool alone = false;   // may be rendered again alone
  };

  void Collect(const render::WrittenPage& page);

  render::Site& site_;
  std::unordered_map<std::string, Page> pages_;   // by cleaned input file
  std::unordered_map<std::string, int> writers_;  // output file -> sources writing it
  std::set<std::string> known_inputs_;            // every file of the content tree
  std::set<std::string> content_dirs_;
  bool site_alone_ = false;
  bool image_filter_called_ = false;  // in the page being rendered
  bool site_function_called_ = false;
  bool again_ = false;
  bool same_ = true;
};

}  // namespace quorvel::app
