// ReadContentDir: lists a content directory into Markdown files, other files and
// sub-directories, and reads the sub-directories recursively.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "helper/file_io.h"
#include "logger/logger.h"
#include "progress/progress.h"
#include "tree/tree_node.h"

namespace quorvel::tree {

namespace {

struct Entry {
  std::string name;
  bool is_dir = false;
};

// The entries of `path` sorted by name (byte order), classified without following symbolic
// links. Returns the error text when the directory cannot be listed.
std::optional<std::string> ListDir(const std::string& path, std::vector<Entry>& entries) {
  DIR* dir = opendir(path.c_str());
  if (!dir) return helper::SysError("open", path, errno);
  std::optional<std::string> err;
  for (;;) {
    errno = 0;
    const dirent* ent = readdir(dir);
    if (!ent) {
      if (errno != 0) err = helper::SysError("readdirent", path, errno);
      break;
    }
    std::string name = ent->d_name;
    if (name == "." || name == "..") continue;
    bool is_dir = ent->d_type == DT_DIR;
    if (ent->d_type == DT_UNKNOWN) {
      // Some file systems do not report the kind; an entry that vanished counts as a file.
      struct stat st;
      is_dir =
          fstatat(dirfd(dir), ent->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    entries.push_back({std::move(name), is_dir});
  }
  closedir(dir);
  if (err) return err;
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return std::nullopt;
}

bool IsMarkdownName(const std::string& name) {
  const auto point = name.rfind('.');
  return point != std::string::npos && name.compare(point, std::string::npos, ".md") == 0;
}

}  // namespace

void TreeNode::ReadContentDir(const std::string& inBase, const std::string& outBase,
                              const std::string& dir, const config::PathConfig& conf) {
  progress::IncrTotal("content dir");
  progress::DescribeCurrent("content dir", "found " + inBase);
  if (!root) root = this;

  fillConfig(inBase, outBase, dir, conf);

  std::vector<Entry> entries;
  logger::Eexit(ListDir(InputPath, entries), "could not read dir '%s'", InputPath);

  for (const auto& entry : entries) {
    if (entry.is_dir || entry.name == "config.yml") continue;
    if (IsMarkdownName(entry.name)) {
      logger::D(".MD %s", InputPath + "/" + entry.name);
      InputFiles.push_back(entry.name);
    } else {
      logger::D("FIL %s", InputPath + "/" + entry.name);
      OtherFiles.push_back(entry.name);
    }
  }

  for (const auto& entry : entries) {
    if (!entry.is_dir) continue;
    logger::D("DIR %s", InputPath + "/" + entry.name);
    auto& sub = Sub.emplace_back(std::make_unique<TreeNode>());
    sub->root = root;
    sub->ReadContentDir(InputPath, OutputPath, entry.name, Config);
  }
}

}  // namespace quorvel::tree
