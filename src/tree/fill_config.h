// fillConfig: a node's input path, effective configuration, navigation name and output
// directory, and its collections. Called by ReadContentDir and addSubNode; internal to the
// tree folder.
#pragma once

#include <optional>
#include <string>

#include "config/path_config.h"
#include "tree/config_prefetch.h"
#include "tree/tree_node.h"

namespace quorvel::tree {

// Sets InputPath, Config (own config.yml merged over `conf`) and OutputPath of `node`, then
// expands its collections. `own_file` is the node's "<InputPath>/config.yml" as loaded by
// LoadConfigFile (the walk hands in what its prefetch read), or nothing to load it here.
// `generated` names a generated directory in errors ("'a' of collection 'news' in 'content'"); null
// for a directory read from disk. The node's output directory is claimed before its collections are
// expanded: a refused claim (or an empty name of a generated directory) is answered before
// them. Failures are answered with the whole line the run ends with: "could not read file '%s'
// (Error: %s)", "could not parse YAML file '%s' (Error: %s)", "error compiling path.strip regex
// '%s' from '%s' (Error: %s)", a refused claim, the first failure of its collections.
[[nodiscard]] helper::Status fillConfig(TreeNode& node, const std::string& inBase,
                                        const std::string& outBase, const std::string& subDir,
                                        const config::PathConfig& conf,
                                        std::optional<ConfigFile> own_file,
                                        const std::string* generated);

}  // namespace quorvel::tree
