// ReadContentDir: lists a content directory into Markdown files, other files and
// sub-directories, and reads the sub-directories recursively. The config.yml files of the
// sub-directories are read on worker threads while the walk goes on (config_prefetch.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "helper/file_io.h"
#include "logger/logger.h"
#include "progress/progress.h"
#include "tree/config_prefetch.h"
#include "tree/fill_config.h"
#include "tree/tree_node.h"

namespace quorvel::tree {

namespace {

struct Entry {
  std::string name;
  bool is_dir = false;
};

// The entries of `path` sorted by name (byte order), classified without following symbolic
// links. Returns the error text when the directory cannot be listed. Reads the entries with
// getdents64 into a buffer of its own: opendir would query the directory and allocate a
// buffer each time, a tenth of the walk's time. The buffer is not on the stack, which the
// walk's recursion needs for deep trees.
std::optional<std::string> ListDir(const std::string& path, std::vector<Entry>& entries) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return helper::SysError("open", path, errno);
  alignas(dirent64) static thread_local char buffer[32768];
  std::optional<std::string> err;
  for (;;) {
    const ssize_t n = getdents64(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = helper::SysError("readdirent", path, errno);
    if (n <= 0) break;
    for (ssize_t offset = 0; offset < n;) {
      const auto* ent = reinterpret_cast<const dirent64*>(buffer + offset);
      offset += ent->d_reclen;
      const std::string_view name = ent->d_name;
      if (name == "." || name == "..") continue;
      bool is_dir = ent->d_type == DT_DIR;
      if (ent->d_type == DT_UNKNOWN) {
        // Some file systems do not report the kind; an entry that vanished counts as a file.
        struct stat st;
        is_dir = fstatat(fd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
      }
      entries.push_back({std::string(name), is_dir});
    }
  }
  ::close(fd);
  if (err) return err;
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return std::nullopt;
}

bool IsMarkdownName(const std::string& name) {
  const auto point = name.rfind('.');
  return point != std::string::npos && name.compare(point, std::string::npos, ".md") == 0;
}

// ReadContentDir of `node`, with its config.yml already loaded when `own_file` is set, and
// the config.yml files of its sub-directories queued on `prefetch` once they are listed.
void ReadDir(TreeNode& node, const std::string& inBase, const std::string& outBase,
             const std::string& dir, const config::PathConfig& conf,
             std::optional<ConfigFile> own_file, ConfigPrefetch& prefetch) {
  progress::IncrTotal("content dir");
  progress::DescribeCurrent("content dir", "found " + inBase);
  if (!node.root) node.root = &node;

  FillConfig(node, inBase, outBase, dir, conf, std::move(own_file));

  std::vector<Entry> entries;
  logger::Eexit(ListDir(node.InputPath, entries), "could not read dir '%s'", node.InputPath);

  std::vector<std::string> sub_config_files;
  for (const auto& entry : entries) {
    if (entry.is_dir) {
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

  const auto batch = prefetch.Push(std::move(sub_config_files));
  std::size_t index = 0;
  for (const auto& entry : entries) {
    if (!entry.is_dir) continue;
    logger::D("DIR %s", node.InputPath + "/" + entry.name);
    auto& sub = node.Sub.emplace_back(std::make_unique<TreeNode>());
    sub->root = node.root;
    ReadDir(*sub, node.InputPath, node.OutputPath, entry.name, node.Config,
            prefetch.Take(batch, index++), prefetch);
  }
}

}  // namespace

void TreeNode::ReadContentDir(const std::string& inBase, const std::string& outBase,
                              const std::string& dir, const config::PathConfig& conf) {
  ConfigPrefetch prefetch(std::max(1u, std::thread::hardware_concurrency()));
  ReadDir(*this, inBase, outBase, dir, conf, std::nullopt, prefetch);
}

}  // namespace quorvel::tree
