// ReadContentDir: lists a content directory into Markdown files, other files and
// sub-directories, and reads the sub-directories recursively. The config.yml files of the
// sub-directories are read on worker threads while the walk goes on (config_prefetch.h).
#include <optional>
#include <string>
#include <vector>

#include "helper/file_id.h"
#include "helper/list_dir.h"
#include "jobm/cpu_count.h"
#include "logger/logger.h"
#include "progress/progress.h"
#include "tree/config_prefetch.h"
#include "tree/fill_config.h"
#include "tree/hidden.h"
#include "tree/tree_node.h"

namespace quorvel::tree {

namespace {

// What the whole walk shares: the config.yml reader and the output directory, which the
// walk leaves out when it lies inside the content tree: its pages are no content.
struct Walk {
  ConfigPrefetch& prefetch;
  helper::FileId output;  // none when the output directory does not exist yet

  // Whether the directory `entry` in `dir` is the output directory. The listed inode rules
  // out almost every directory without a system call.
  bool IsOutput(const std::string& dir, const helper::DirEntry& entry) const {
    if (!output || entry.inode != output.ino) return false;
    return helper::IdBehind(dir + "/" + entry.name) == output;
  }
};

// A directory read as content. ".well-known" is copied as it is, like another file.
bool IsSubDirectory(const helper::DirEntry& entry) {
  return entry.kind == helper::EntryKind::kDirectory && !entry.name.starts_with('.');
}

bool IsMarkdownName(const std::string& name) {
  const auto point = name.rfind('.');
  return point != std::string::npos && name.compare(point, std::string::npos, ".md") == 0;
}

// ReadContentDir of `node`, with its config.yml already loaded when `own_file` is set, and
// the config.yml files of its sub-directories queued on `prefetch` once they are listed.
helper::Status ReadDir(TreeNode& node, const std::string& inBase, const std::string& outBase,
                       const std::string& dir, const config::PathConfig& conf,
                       std::optional<ConfigFile> own_file, Walk& walk) {
  progress::IncrTotal("content dir");
  progress::DescribeCurrent("content dir", "found " + inBase);
  if (!node.root) node.root = &node;

  if (auto filled = fillConfig(node, inBase, outBase, dir, conf, std::move(own_file), nullptr);
      !filled) {
    return filled;
  }

  std::vector<helper::DirEntry> entries;
  if (auto listed = helper::ListDir(node.InputPath, entries); !listed) {
    return helper::FailWith(listed.error(), "could not read dir '%s'", node.InputPath);
  }
  std::erase_if(entries, [&](const helper::DirEntry& entry) {
    if (IsHiddenName(entry.name)) {
      logger::D("skipping hidden entry '%s'", node.InputPath + "/" + entry.name);
      return true;
    }
    if (entry.kind != helper::EntryKind::kDirectory || !walk.IsOutput(node.InputPath, entry))
      return false;
    logger::I("skipping the output directory '%s'", node.InputPath + "/" + entry.name);
    return true;
  });

  std::vector<std::string> sub_config_files;
  for (const auto& entry : entries) {
    if (IsSubDirectory(entry)) {
      sub_config_files.push_back(node.InputPath + "/" + entry.name + "/config.yml");
      continue;
    }
    if (entry.name == "config.yml") continue;
    if (IsMarkdownName(entry.name)) {
      logger::D(".MD %s", node.InputPath + "/" + entry.name);
      node.InputFiles.push_back(entry.name);
    } else {
      logger::D("FIL %s", node.InputPath + "/" + entry.name);
      node.OtherFiles.push_back(entry.name);
    }
  }

  const auto batch = walk.prefetch.Push(std::move(sub_config_files));
  std::size_t index = 0;
  for (const auto& entry : entries) {
    if (!IsSubDirectory(entry)) continue;
    logger::D("DIR %s", node.InputPath + "/" + entry.name);
    auto& sub = node.Sub.emplace_back(std::make_unique<TreeNode>());
    sub->root = node.root;
    if (auto read = ReadDir(*sub, node.InputPath, node.OutputPath, entry.name, node.Config,
                            walk.prefetch.Take(batch, index++), walk);
        !read) {
      return read;
    }
  }
  return {};
}

}  // namespace

helper::Status TreeNode::ReadContentDir(const std::string& inBase, const std::string& outBase,
                                        const std::string& dir, const config::PathConfig& conf) {
  ConfigPrefetch prefetch(static_cast<unsigned>(jobm::CountAllowedCpus()));
  Walk walk{prefetch, helper::IdBehind(outBase)};
  return ReadDir(*this, inBase, outBase, dir, conf, std::nullopt, walk);
}

}  // namespace quorvel::tree
