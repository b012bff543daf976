// Writing the output of the content tree, depth first.
#pragma once

#include <string>

#include "config/path_config.h"
#include "tree/tree_node.h"

namespace quorvel::render {

// Makes the node's output directory, writes its redirect, renders one page per page
// source, copies the other files when configured, then processes the sub nodes (also those
// added while the node's pages were rendered). Every failure ends the run.
void ProcessContent(tree::TreeNode& node);

// The output file name of page source `name` ("" for a configured text) under `cfg`.
// `in_file` names the page in messages.
std::string OutputFilename(const std::string& name, const config::PathConfig& cfg,
                           const std::string& in_file);

}  // namespace quorvel::render
