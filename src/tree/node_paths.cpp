// Node paths: relative links and input/output paths from a node's place in the output.
// Text only, with lexical cleaning; the file system is never consulted.
#include <algorithm>
#include <string>

#include "helper/path_clean.h"
#include "tree/tree_node.h"

namespace quorvel::tree {

std::string TreeNode::CurrentNavPath() const {
  std::string_view rest = OutputPath;
  const std::string& out_dir = Run().OutputDir;
  if (rest.starts_with(out_dir)) rest.remove_prefix(out_dir.size());
  if (rest.starts_with('/')) rest.remove_prefix(1);
  std::string cleaned = helper::CleanPath(rest);
  return cleaned == "." ? std::string() : cleaned;
}

std::string TreeNode::BackToRootPath() const {
  const std::string nav = CurrentNavPath();
  if (nav.empty()) return {};
  const auto levels = std::count(nav.begin(), nav.end(), '/') + 1;
  std::string back;
  back.reserve(static_cast<size_t>(levels) * 3);
  for (long i = 0; i < levels; ++i) back += "../";
  return back;
}

std::string TreeNode::ResolveNavPath(std::string_view target) const {
  if (target.starts_with('/')) return helper::CleanPath(BackToRootPath() + std::string(target));
  return helper::CleanPath(target);
}

std::string TreeNode::ResolveOutputPath(std::string_view target) const {
  const std::string& base = target.starts_with('/') ? Run().OutputDir : OutputPath;
  return helper::CleanPath(base + "/" + std::string(target));
}

std::string TreeNode::ResolveInputPath(std::string_view target) const {
  // A leading "/" is the top of the input directory, not the content directory.
  const std::string& base = target.starts_with('/') ? Run().InputDir : InputPath;
  return helper::CleanPath(base + "/" + std::string(target));
}

}  // namespace quorvel::tree
