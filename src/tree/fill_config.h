// fillConfig with the node's config.yml possibly loaded already: the walk of ReadContentDir
// hands in what its prefetch read. Internal to the tree folder.
#pragma once

#include <optional>
#include <string>

#include "config/path_config.h"
#include "tree/config_prefetch.h"
#include "tree/tree_node.h"

namespace quorvel::tree {

// What TreeNode::fillConfig does, answering its failure; `own_file` is the node's
// "<InputPath>/config.yml" as loaded by LoadConfigFile, or nothing to load it here. `generated`
// names a generated directory in errors ("'a' of collection 'news' in 'content'"); null for a
// directory read from disk. The node's output directory is claimed before its collections are
// expanded: a refused claim (or an empty name of a generated directory) is answered, the
// collections are not.
[[nodiscard]] helper::Status ConfigureNode(TreeNode& node, const std::string& inBase,
                                           const std::string& outBase, const std::string& subDir,
                                           const config::PathConfig& conf,
                                           std::optional<ConfigFile> own_file,
                                           const std::string* generated);

}  // namespace quorvel::tree
