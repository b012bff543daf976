// fillConfig with the node's config.yml possibly loaded already: the walk of ReadContentDir
// hands in what its prefetch read. Internal to the tree folder.
#pragma once

#include <optional>
#include <string>

#include "config/path_config.h"
#include "tree/config_prefetch.h"
#include "tree/tree_node.h"

namespace quorvel::tree {

// TreeNode::fillConfig; `own_file` is the node's "<InputPath>/config.yml" as loaded by
// LoadConfigFile, or nothing to load it here.
void FillConfig(TreeNode& node, const std::string& inBase, const std::string& outBase,
                const std::string& subDir, const config::PathConfig& conf,
                std::optional<ConfigFile> own_file);

}  // namespace quorvel::tree
