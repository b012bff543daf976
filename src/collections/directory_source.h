// The data of a collection whose source is a directory of Markdown files.
#pragma once

#include <string>

#include "config/path_config.h"
#include "config/value.h"
#include "render/site.h"
#include "tree/tree_node.h"

namespace quorvel::collections {

// The page contexts of the files of `dir` (resolved from `cfg.Path`) whose names match
// `cfg.MatchFilename`, in name order (reversed with ReverseOrder), each with FilenameMatch:
// the named groups of the match. Sub-directories are left out. A directory that cannot be
// listed, a pattern that does not compile and a file that cannot be read fail with the
// message that ends the run. The contexts' template functions belong to `node`.
helper::Result<config::Value> ReadDirectorySource(render::Site& site, tree::TreeNode& node,
                                                  const config::CollectionDirectoryConfig& cfg,
                                                  const std::string& dir);

}  // namespace quorvel::collections
