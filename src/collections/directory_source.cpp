/*
 * Builds the value of a collection whose source is a directory. It lists the directory and filters
 * file names through a cached compiled pattern. Each matching Markdown file is rendered with its
 * header into a page, and that page's context becomes one list entry, holding the match's named
 * groups as FilenameMatch.
 */
#include "collections/directory_source.h"

#include <algorithm>
#include <memory>

#include "helper/file_io.h"
#include "helper/list_dir.h"
#include "helper/regexp.h"
#include "helper/result.h"
#include "render/page.h"

namespace quorvel::collections {

helper::Result<config::Value> ReadDirectorySource(render::Site& site, tree::TreeNode& node,
                                                  const config::CollectionDirectoryConfig& cfg,
                                                  const std::string& dir) {
  std::vector<helper::DirEntry> entries;
  if (helper::Status listed = helper::ListDir(dir, entries); !listed) {
    return helper::FailWith(listed.error(), "could not read directory '%s'", dir);
  }
  std::string err;
  // An empty MatchFilename becomes ".", which partially matches any non-empty name, so then every
  // file is taken.
  const RE2* re =
      helper::CompileRegexpCached(cfg.MatchFilename.empty() ? "." : cfg.MatchFilename, &err);
  if (!re) {
    return helper::Failf("could not compile regex for MatchFilename '%s' in '%s' (Error: %s)",
                         cfg.MatchFilename, dir, err);
  }
  // The listing is reversed before filtering, so the files that pass keep the reversed order.
  if (cfg.ReverseOrder) std::reverse(entries.begin(), entries.end());

  config::List pages;
  for (const auto& e : entries) {
    if (e.kind == helper::EntryKind::kDirectory || !RE2::PartialMatch(e.name, *re)) continue;
    const std::string file = dir + "/" + e.name;
    auto text = helper::ReadFile(file);
    // The first unreadable file fails the whole source; no partial list is answered.
    if (!text) return helper::FailWith(text.error(), "could not read file '%s'", file);
    auto processed = render::processMarkdownWithHeader(site, node, text.value(), file);
    if (!processed) return processed.error();
    render::Page page = std::move(processed).value();
    config::MapString params;
    for (auto& [name, value] : helper::GetRegexpParams(*re, e.name)) params[name] = value;
    (*page.Context)["FilenameMatch"] = config::Value(std::move(params));
    pages.emplace_back(std::shared_ptr<const config::MapString>(std::move(page.Context)));
  }
  return config::Value(std::move(pages));
}

}  // namespace quorvel::collections
