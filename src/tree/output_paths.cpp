/*
 * Builds output paths lexically from a node's OutputPath or the run's output directory, and guards
 * writes: InsideOutput checks containment, and ClearWayTo passes the parent directory of a path to
 * link replacement.
 */
#include "tree/output_paths.h"

#include "helper/copy.h"
#include "helper/path_clean.h"

namespace quorvel::tree {

std::string NodeOutputDir(std::string_view outBase, std::string_view slug) {
  return helper::CleanPath(std::string(outBase) + "/" + std::string(slug));
}

std::string NodeOutputFile(const TreeNode& node, std::string_view name) {
  // Not cleaned here: a name holding ".." stays as given, so callers check the result with
  // InsideOutput.
  return node.OutputPath + "/" + std::string(name);
}

std::string ImageOutputFile(const TreeNode& node, std::string_view target_dir,
                            std::string_view filename) {
  if (target_dir.empty()) return node.ResolveOutputPath(filename);
  return node.ResolveOutputPath(helper::CleanPath(target_dir) + "/" + std::string(filename));
}

bool InsideOutput(std::string_view output_dir, std::string_view path) {
  return helper::IsWithin(output_dir, path);
}

helper::Status ClearWayTo(const std::string& output_dir, const std::string& path) {
  return helper::ReplaceLinksBelow(output_dir, helper::ParentDir(path));
}

}  // namespace quorvel::tree
