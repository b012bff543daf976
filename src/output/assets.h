// Assets: the static files of a site that live outside the content tree.
//
// ProcessAssets copies them into the output once, after the pages; fixAssetsPath rewrites
// the asset links of every rendered page into paths relative to that page. Main thread only.
#pragma once

#include <string>

#include "config/global_config.h"
#include "helper/result.h"
#include "tree/tree_node.h"

namespace quorvel::output {

// With Assets.Action "copy": copies FromPath (below the project directory unless absolute)
// to ToPath (below the output directory unless absolute), leaving out the hidden names below
// FromPath (tree/hidden.h). A failed copy is answered as "could not copy assets from '%s' to
// '%s' (Error: %s)", which aborts the run (CRITICAL, status 2).
[[nodiscard]] helper::Status ProcessAssets(const config::GlobalConfig& site);

// After ProcessAssets, with Assets.Action "copy" and Assets.Compress: queues the companions
// of the copied files (compressFilesInDir, whose failure ends the run with status 1).
[[nodiscard]] helper::Status CompressAssets(const config::GlobalConfig& site);

// Replaces every match of Assets.FixTemplate.Find in `str` by the way back to the output root,
// ToPath and FixTemplate.Replace (cleaned, then "/"), with group references expanded per
// match. `node` is the directory the page belongs to. An invalid Find is answered as "could
// not compile regexp '%s' for assets path (Error: %s)" (status 1).
[[nodiscard]] helper::Result<std::string> fixAssetsPath(const config::AssetsConfig& assets,
                                                        const tree::TreeNode& node,
                                                        std::string str);

}  // namespace quorvel::output
