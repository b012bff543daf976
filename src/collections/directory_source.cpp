#include "collections/directory_source.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "helper/file_io.h"
#include "helper/regexp.h"
#include "logger/logger.h"
#include "render/page.h"

namespace quorvel::collections {
namespace {

struct Listed {
  std::string name;
  bool directory;  // the entry itself, symbolic links not followed
};

// The entries of `dir` by name in byte order, or the system's error text.
std::optional<std::string> List(const std::string& dir, std::vector<Listed>& out) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    auto type = it->symlink_status(ec).type();
    if (ec) break;
    out.push_back({it->path().filename().string(), type == std::filesystem::file_type::directory});
  }
  if (ec) return "open " + dir + ": " + ec.message();
  std::sort(out.begin(), out.end(),
            [](const Listed& a, const Listed& b) { return a.name < b.name; });
  return std::nullopt;
}

}  // namespace

helper::Value ReadDirectorySource(const tree::TreeNode& node,
                                  const config::CollectionDirectoryConfig& cfg,
                                  const std::string& dir) {
  std::vector<Listed> entries;
  logger::Eexit(List(dir, entries), "could not read directory '%s'", dir);
  std::string err;
  const RE2* re =
      helper::CompileRegexpCached(cfg.MatchFilename.empty() ? "." : cfg.MatchFilename, &err);
  if (!re) {
    logger::Exit("could not compile regex for MatchFilename '%s' in '%s' (Error: %s)",
                 cfg.MatchFilename, dir, err);
  }
  if (cfg.ReverseOrder) std::reverse(entries.begin(), entries.end());

  helper::List pages;
  for (const auto& e : entries) {
    if (e.directory || !RE2::PartialMatch(e.name, *re)) continue;
    const std::string file = dir + "/" + e.name;
    std::string text;
    logger::Eexit(helper::ReadFile(file, text), "could not read file '%s'", file);
    render::Page page = render::processMarkdownWithHeader(node, text, file);
    helper::MapString params;
    for (auto& [name, value] : helper::GetRegexpParams(*re, e.name)) params[name] = value;
    (*page.Context)["FilenameMatch"] = helper::Value(std::move(params));
    pages.emplace_back(std::shared_ptr<const helper::MapString>(std::move(page.Context)));
  }
  return helper::Value(std::move(pages));
}

}  // namespace quorvel::collections
