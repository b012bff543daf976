// Where the outputs of a run are written, and the rule that keeps every write inside the
// output directory. Pages, generated pages, copied files, redirects and images take their
// paths from here, and check them here before they are written.
//
// Paths are texts, cleaned lexically; only ClearWayTo looks at the file system. Main thread
// for the node paths; ClearWayTo on any thread.
#pragma once

#include <string>
#include <string_view>

#include "helper/result.h"
#include "tree/tree_node.h"

namespace quorvel::tree {

// The output directory of a node whose name slugs to `slug`, below its parent's `outBase`:
// the parent's own directory when the slug is empty.
std::string NodeOutputDir(std::string_view outBase, std::string_view slug);

// The file `name` in `node`'s output directory: a page, a generated page, a copied file, a
// redirect. `name` may hold directories of its own; see InsideOutput.
std::string NodeOutputFile(const TreeNode& node, std::string_view name);

// The file an image is written to: `filename` in `target_dir` when one is given (below the
// node's directory, or below the output directory when it begins with "/"), else in the
// node's output directory.
std::string ImageOutputFile(const TreeNode& node, std::string_view target_dir,
                            std::string_view filename);

// Whether `path` (cleaned) is the output directory `output_dir` or lies below it: a name
// taken from a page header, config.yml or a template must not lead out of it.
bool InsideOutput(std::string_view output_dir, std::string_view path);

// Makes the way from `output_dir` down to the directory of `path` safe to write through:
// each directory on the way below `output_dir` that is a symbolic link (copied from the
// content, or left by an earlier run) becomes a real directory, so that no write follows a
// link out of the output directory. Answers the error of the first that cannot be replaced.
[[nodiscard]] helper::Status ClearWayTo(const std::string& output_dir, const std::string& path);

}  // namespace quorvel::tree
