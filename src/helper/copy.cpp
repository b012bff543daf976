#include "helper/copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "helper/file_id.h"
#include "helper/file_io.h"
#include "helper/list_dir.h"
#include "helper/path_clean.h"
#include "helper/produced.h"
#include "helper/write_if_changed.h"

namespace quorvel::helper {
namespace {

constexpr mode_t kPermBits = 0777;

Status CopyData(int in, OutputFile& out, const std::string& from) {
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(SysError("read", from, errno));
    }
    if (n == 0) return {};
    if (Status st = out.Write({buffer, static_cast<size_t>(n)}); !st) return st;
  }
}

Status CopyFile(const std::string& from, const std::string& to, mode_t mode) {
  auto in = OpenFile(from);
  if (!in) return in.error();
  struct stat st;
  if (::fstat(in.value().fd(), &st) == 0 && IdAt(to) == IdOf(st)) return {};  // the source itself
  // A copy that already holds the content and the permission bits is left alone, keeping its
  // modification time.
  struct stat existing;
  if (::lstat(to.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
      (existing.st_mode & 07777) == (mode & kPermBits) && FileHoldsSameAs(to, in.value().fd())) {
    NoteProduced(to);
    return {};
  }
  // A read-only file from an earlier copy of a read-only source is replaced, as its
  // directory allows, instead of failing every later run.
  auto out = CreateFile(to, mode & kPermBits, ReadOnlyFile::kReplace);
  if (!out) return out.error();
  Status status = CopyData(in.value().fd(), out.value(), from);
  // Explicitly, so that neither the umask nor an existing file's mode decides.
  if (status && ::fchmod(out.value().fd(), mode & kPermBits) != 0)
    status = Fail(SysError("chmod", to, errno));
  Status closed = out.value().Close();
  return status ? closed : status;
}

// The target text of the link at `path`, or none.
std::optional<std::string> LinkTarget(const std::string& path) {
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
  if (n < 0) return std::nullopt;
  target.resize(static_cast<size_t>(n));
  return target;
}

Status CopyLink(const std::string& from, const std::string& to) {
  NoteProduced(to);
  const std::optional<std::string> read = LinkTarget(from);
  if (!read) return Fail(SysError("readlink", from, errno));
  const std::string& target = *read;
  struct stat existing;
  if (::lstat(to.c_str(), &existing) == 0) {
    struct stat source;
    if (::lstat(from.c_str(), &source) == 0 && IdOf(source) == IdOf(existing)) return {};
    if (S_ISLNK(existing.st_mode) && LinkTarget(to) == target) return {};  // unchanged
    // A directory stays: symlink reports it.
    if (!S_ISDIR(existing.st_mode) && ::unlink(to.c_str()) != 0 && errno != ENOENT)
      return Fail(SysError("remove", to, errno));
  }
  if (::symlink(target.c_str(), to.c_str()) != 0) return Fail(SysError("symlink", to, errno));
  return {};
}

// What a tree copy keeps: the target directory of the whole copy, never copied into itself.
struct TreeCopy {
  FileId target_root;
  const CopyFilter* keep = nullptr;  // of the paths below the source; null keeps all
  size_t source_length = 0;          // of the source path with its "/": cut off for `keep`
};

Status CopyAny(const std::string& from, const std::string& to, const struct stat& st,
               TreeCopy& copy, bool top);

// `top`: `to` is the target the caller named, followed when it is a link; below it a link
// in the way is replaced by a directory.
Status CopyDir(const std::string& from, const std::string& to, mode_t mode, TreeCopy& copy,
               bool top) {
  struct stat existing;
  const int found = top ? ::stat(to.c_str(), &existing) : ::lstat(to.c_str(), &existing);
  bool make = found != 0;
  if (!make && S_ISLNK(existing.st_mode)) {
    if (::unlink(to.c_str()) != 0) return Fail(SysError("remove", to, errno));
    make = true;
  } else if (!make) {
    if (!S_ISDIR(existing.st_mode)) return Fail(SysError("mkdir", to, EEXIST));
    // A read-only directory from an earlier copy must take the new files; its final
    // mode is set below anyway.
    if ((existing.st_mode & 0700) != 0700 && ::chmod(to.c_str(), existing.st_mode | 0700) != 0) {
      return Fail(SysError("chmod", to, errno));
    }
  }
  if (make && ::mkdir(to.c_str(), 0755) != 0) return Fail(SysError("mkdir", to, errno));
  NoteProduced(to);
  if (top) copy.target_root = IdAt(to);

  std::vector<DirEntry> entries;  // sorted: the first failure is the same each run
  if (Status st = ListDir(from, entries); !st) return st;
  for (const DirEntry& entry : entries) {
    const std::string child_from = from + "/" + entry.name;
    struct stat st;
    if (::lstat(child_from.c_str(), &st) != 0) return Fail(SysError("lstat", child_from, errno));
    if (S_ISDIR(st.st_mode) && IdOf(st) == copy.target_root) continue;  // the copy itself
    if (copy.keep && !(*copy.keep)(std::string_view(child_from).substr(copy.source_length)))
      continue;
    if (Status s = CopyAny(child_from, to + "/" + entry.name, st, copy, false); !s) return s;
  }
  if (::chmod(to.c_str(), mode & kPermBits) != 0) return Fail(SysError("chmod", to, errno));
  return {};
}

Status CopyAny(const std::string& from, const std::string& to, const struct stat& st,
               TreeCopy& copy, bool top) {
  if (S_ISDIR(st.st_mode)) return CopyDir(from, to, st.st_mode, copy, top);
  if (S_ISLNK(st.st_mode)) return CopyLink(from, to);
  if (S_ISREG(st.st_mode)) return CopyFile(from, to, st.st_mode);
  // Reading a FIFO or a device would block or never end.
  return Fail("copy " + from + ": not a regular file, directory or symbolic link");
}

}  // namespace

Status MakeDirs(const std::string& path, mode_t mode) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return {};
    return Fail(SysError("mkdir", path, ENOTDIR));
  }
  // Parent first: drop trailing slashes, then the last element.
  size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  while (end > 0 && path[end - 1] != '/') --end;
  if (end > 1) {
    if (Status st = MakeDirs(path.substr(0, end - 1), mode); !st) return st;
  }
  if (::mkdir(path.c_str(), mode) != 0) {
    int error = errno;
    // Someone else may have made it meanwhile, or "path/" named an existing directory.
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
    return Fail(SysError("mkdir", path, error));
  }
  return {};
}

Status ReplaceLinksBelow(const std::string& root, const std::string& path) {
  const std::string base = CleanPath(root);
  const std::string target = CleanPath(path);
  if (target == base || !IsWithin(base, target)) return {};
  // "." as the root: relative paths are below it from their first element on.
  size_t pos = base == "." ? 0 : base == "/" ? 1 : base.size() + 1;
  while (pos <= target.size()) {
    size_t end = target.find('/', pos);
    if (end == std::string::npos) end = target.size();
    const std::string element = target.substr(0, end);
    struct stat st;
    if (::lstat(element.c_str(), &st) != 0) {
      if (errno == ENOENT) return {};
      return Fail(SysError("lstat", element, errno));
    }
    if (S_ISLNK(st.st_mode)) {
      if (::unlink(element.c_str()) != 0) return Fail(SysError("remove", element, errno));
      if (::mkdir(element.c_str(), 0755) != 0) return Fail(SysError("mkdir", element, errno));
    }
    pos = end + 1;
  }
  return {};
}

Status CopyEntry(const std::string& src, const std::string& dst) {
  struct stat st;
  if (::lstat(src.c_str(), &st) != 0) return Fail(SysError("lstat", src, errno));
  if (Status made = MakeDirs(ParentDir(dst), 0777); !made) return made;
  if (S_ISLNK(st.st_mode)) return CopyLink(src, dst);
  if (S_ISREG(st.st_mode)) return CopyFile(src, dst, st.st_mode);
  return Fail("copy " + src + ": not a regular file or symbolic link");
}

Status CopyTree(const std::string& src, const std::string& dst, const CopyFilter& keep) {
  struct stat st;
  if (::stat(src.c_str(), &st) != 0) return Fail(SysError("stat", src, errno));
  if (Status made = MakeDirs(ParentDir(dst), 0755); !made) return made;
  struct stat target;
  if (::stat(dst.c_str(), &target) == 0 && IdOf(target) == IdOf(st)) return {};  // in place
  TreeCopy copy;
  if (keep) copy.keep = &keep;
  copy.source_length = src.size() + 1;
  return CopyAny(src, dst, st, copy, true);
}

}  // namespace quorvel::helper
