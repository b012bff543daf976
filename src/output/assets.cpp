#include "output/assets.h"

#include "config/global_config.h"
#include "helper/copy.h"
#include "helper/path_clean.h"
#include "helper/regexp.h"
#include "logger/logger.h"
#include "output/compress.h"
#include "tree/hidden.h"

namespace quorvel::output {
namespace {

// A configured path as a text: itself when absolute, else below `base` (not cleaned).
std::string Below(const std::string& base, const std::string& path) {
  return path.starts_with('/') ? path : base + "/" + path;
}

std::string AssetsTarget(const config::GlobalConfig& site) {
  return Below(site.Directories.Output, site.Assets.ToPath);
}

}  // namespace

helper::Status ProcessAssets(const config::GlobalConfig& site) {
  const config::AssetsConfig& assets = site.Assets;
  if (assets.Action != "copy") return {};
  const std::string from = Below(site.Directories.Input, assets.FromPath);
  const std::string to = AssetsTarget(site);
  logger::N("copying assets from '%s' to '%s'", from, to);
  // Inside the output directory, links on the way (copied from the content, for example) are
  // replaced, never written through; unless the target is the source path or overlaps it
  // (the same directory as input and output), where the links are the user's own.
  helper::Status copied;
  if (!helper::IsWithin(from, to) && !helper::IsWithin(to, from)) {
    copied = helper::ReplaceLinksBelow(site.Directories.Output, to);
  }
  // Dot files (.git, .DS_Store, .env) below the source are not published.
  const auto published = [](std::string_view rel) { return !tree::IsHiddenPath(rel); };
  if (copied) copied = helper::CopyTree(from, to, published);
  if (!copied) {
    return helper::FailWith(copied.error(), "could not copy assets from '%s' to '%s'", from, to);
  }
  return {};
}

helper::Status CompressAssets(const config::GlobalConfig& site) {
  if (site.Assets.Action != "copy" || !site.Assets.Compress) return {};
  return compressFilesInDir(site.Compress, AssetsTarget(site));
}

helper::Result<std::string> fixAssetsPath(const config::AssetsConfig& assets,
                                          const tree::TreeNode& node, std::string str) {
  if (assets.FixTemplate.Find.empty()) return str;
  logger::D("fixing assets paths for path '%s'", node.CurrentNavPath());

  std::string error;
  auto re = helper::CompileRegexpCached(assets.FixTemplate.Find, &error);
  if (!re) {
    return helper::FailWith(helper::Fail(error), "could not compile regexp '%s' for assets path",
                            assets.FixTemplate.Find);
  }
  // Without a way back and without ToPath (a root page, assets in the output root) there is
  // nothing to join: a leading "/" would make the link absolute, or "//x" host-relative.
  std::string joined = node.BackToRootPath() + assets.ToPath;
  joined = joined.empty() ? assets.FixTemplate.Replace : joined + "/" + assets.FixTemplate.Replace;
  const std::string replacement = helper::CleanPath(joined) + "/";
  logger::D("new assets paths: %s", replacement);
  return helper::ReplaceAll(*re, str, replacement);
}

}  // namespace quorvel::output
