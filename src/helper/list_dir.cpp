/*
 * Lists one directory by reading raw getdents64 records into a per-thread buffer and turning each
 * record into a DirEntry. The kind comes from the record's type, or from fstatat when the file
 * system reports none. Only the entries appended in this call are then sorted by name.
 */
#include "helper/list_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "helper/file_io.h"

namespace quorvel::helper {
namespace {

EntryKind KindOfMode(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kSymlink;
  if (S_ISREG(mode)) return EntryKind::kRegular;
  return EntryKind::kOther;
}

}  // namespace

Status ListDir(const std::string& path, std::vector<DirEntry>& entries) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(SysError("open", path, errno));
  // One buffer per thread, so concurrent calls do not share it; it is aligned because records are
  // read in place as dirent64.
  alignas(dirent64) static thread_local char buffer[32768];
  // Entries already in the vector before this call keep their place; only the new ones are sorted.
  const std::size_t first = entries.size();
  Status status;
  for (;;) {
    const ssize_t n = getdents64(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) status = Fail(SysError("readdir", path, errno));
    if (n <= 0) break;
    for (ssize_t offset = 0; offset < n;) {
      const auto* ent = reinterpret_cast<const dirent64*>(buffer + offset);
      // Records vary in length; d_reclen steps to the next one within the n bytes read.
      offset += ent->d_reclen;
      const std::string_view name = ent->d_name;
      if (name == "." || name == "..") continue;
      EntryKind kind;
      switch (ent->d_type) {
        case DT_DIR:
          kind = EntryKind::kDirectory;
          break;
        case DT_LNK:
          kind = EntryKind::kSymlink;
          break;
        case DT_REG:
          kind = EntryKind::kRegular;
          break;
        case DT_UNKNOWN: {
          // Some file systems do not report the kind; an entry that vanished counts as a file.
          struct stat st;
          // Resolved against the open directory without following a link, so a link still comes
          // out as kSymlink.
          kind = fstatat(fd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? KindOfMode(st.st_mode)
                                                                         : EntryKind::kRegular;
          break;
        }
        default:
          kind = EntryKind::kOther;
      }
      entries.push_back({std::string(name), kind, static_cast<ino_t>(ent->d_ino)});
    }
  }
  ::close(fd);
  if (!status) return status;
  std::sort(entries.begin() + static_cast<std::ptrdiff_t>(first), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return {};
}

}  // namespace quorvel::helper
