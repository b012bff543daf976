/*
 * Records the pages a full build writes and decides whether a later change can be handled by
 * rendering single pages again. The constructor hooks the page observer and wraps the image
 * filters and the two site functions so that their calls set flags. Collect stores each page, or
 * compares it once PagesFor has run, and Seal walks the tree to finish the writer counts and mark
 * pages alone. The order is construction, full build, Seal, then PagesFor before each partial
 * render.
 */
#include "app/page_records.h"

#include <sys/stat.h>

#include <cerrno>

#include "config/dump.h"
#include "config/records.h"
#include "helper/path_clean.h"
#include "logger/logger.h"

namespace quorvel::app {
namespace {

// The filters whose calls make a page's rendering depend on more than its text and its
// templates: they read images, and write and claim them.
constexpr const char* kImageFilters[] = {"image_process", "image_size"};

// Configurations are compared through their dumped text rather than field by field.
std::string Dumped(const config::PathConfig& config) {
  return config::Dump(config::ToValue(config));
}

}  // namespace

PageRecords::PageRecords(render::Site& site) : site_(site) {
  site.page_observers.push_back([this](const render::WrittenPage& page) { Collect(page); });
  tmpl::FilterRegistry& filters = site.engine.filters();
  for (const char* name : kImageFilters) {
    const tmpl::FilterEntry* entry = filters.Find(name);
    // An unregistered filter is skipped, so it can never make a page impure.
    if (entry == nullptr) continue;
    logger::Eexit(filters.Replace(name,
                                  [this, inner = entry->fn](const tmpl::FilterArgs& args) {
                                    // Set before the wrapped filter runs, so even a failing call
                                    // marks the page being rendered.
                                    image_filter_called_ = true;
                                    return inner(args);
                                  }),
                  "could not watch the filter '%s'", name);
  }
  // A call of either function during the full build makes Seal refuse partial renders for the
  // whole site.
  for (render::SiteFunction* function : {&site.RequestFn, &site.RenderFn}) {
    *function = [this, inner = *function](render::Site& s, tree::TreeNode* page,
                                          std::span<const tmpl::Value> args) {
      site_function_called_ = true;
      return inner(s, page, args);
    };
  }
}

void PageRecords::Collect(const render::WrittenPage& page) {
  const std::string out_file = helper::CleanPath(page.OutputFile);
  // Read and reset for each written page, so the flag covers only the filter calls since the
  // previous page was written.
  const bool impure = std::exchange(image_filter_called_, false);
  // Such a page is never stored in pages_, so no changed path maps to it, but it still counts as a
  // writer of its output file.
  if (page.InputFile == "InputString") {
    // A page made from a configured text changes with config.yml alone: never again alone.
    if (!again_) ++writers_[out_file];
    return;
  }
  const std::string in_file = helper::CleanPath(page.InputFile);
  // After PagesFor the page is compared with its record instead of stored; once any mismatch is
  // seen, same_ stays false.
  if (again_) {
    auto found = pages_.find(in_file);
    same_ = same_ && found != pages_.end() && !impure && found->second.out_file == out_file &&
            Dumped(found->second.config) == Dumped(page.Config);
    return;
  }
  ++writers_[out_file];
  Page& record = pages_[in_file];
  record.node = const_cast<tree::TreeNode*>(&page.Node);  // the tree the build owns
  // Strips the node's input path and the slash after it: InputPath "content/blog" with InputFile
  // "content/blog/post.md" gives "post.md".
  record.name = page.InputFile.substr(page.Node.InputPath.size() + 1);
  record.out_file = out_file;
  record.config = page.Config;
  record.impure = impure;
}

void PageRecords::Seal(const tree::TreeNode& root, bool script_filters) {
  bool collections = false;
  const bool copies = site_.Config.OtherFiles.Action == "copy";
  std::vector<const tree::TreeNode*> nodes = {&root};
  while (!nodes.empty()) {
    const tree::TreeNode& node = *nodes.back();
    nodes.pop_back();
    // An explicit stack visits every node once without recursion.
    for (const auto& sub : node.Sub) nodes.push_back(sub.get());
    collections = collections || !node.Config.Collections.empty();
    const std::string dir = helper::CleanPath(node.InputPath);
    content_dirs_.insert(dir);
    known_inputs_.insert(dir + "/config.yml");
    for (const auto& name : node.InputFiles) {
      if (!name.empty()) known_inputs_.insert(dir + "/" + name);
    }
    for (const auto& name : node.OtherFiles) {
      known_inputs_.insert(dir + "/" + name);
      // With the copy action each copied file counts as a writer too, so a page whose output it
      // also writes reaches a count of 2 and is not alone.
      if (copies) ++writers_[helper::CleanPath(node.OutputPath + "/" + name)];
    }
  }
  site_alone_ = !site_function_called_ && !script_filters && !collections;
  for (auto& [in_file, page] : pages_) {
    page.alone = site_alone_ && !page.impure && writers_[page.out_file] == 1;
  }
}

std::optional<std::vector<std::pair<tree::TreeNode*, std::string>>> PageRecords::PagesFor(
    const std::vector<std::string>& paths) {
  // Both flags are set before any early return, so from here on Collect only compares.
  again_ = true;
  same_ = true;
  if (!site_alone_) return std::nullopt;
  std::vector<std::pair<tree::TreeNode*, std::string>> again;
  std::set<std::string> seen;
  for (const auto& path : paths) {
    const std::string file = helper::CleanPath(path);
    struct stat info {};
    const bool exists = lstat(file.c_str(), &info) == 0;
    auto found = pages_.find(file);
    if (found == pages_.end()) {
      // Gone, and never part of the site: an editor's temporary file.
      const bool passing = !exists && errno == ENOENT && !known_inputs_.contains(file) &&
                           content_dirs_.contains(helper::ParentDir(file));
      if (passing) continue;
      return std::nullopt;
    }
    // A page that is not alone, was deleted, or is now a directory or link needs a full build.
    if (!found->second.alone || !exists || !S_ISREG(info.st_mode)) return std::nullopt;
    // A path listed twice yields its page only once.
    if (seen.insert(file).second) again.emplace_back(found->second.node, found->second.name);
  }
  return again;
}

}  // namespace quorvel::app
