#include "helper/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

#include "helper/produced.h"

namespace quorvel::helper {

std::string ErrnoText(int errnum) {
  char buffer[256];
  // GNU strerror_r: thread-safe; returns the text, which may or may not be in `buffer`.
  return strerror_r(errnum, buffer, sizeof buffer);
}

std::string SysError(std::string_view op, std::string_view path, int errnum) {
  std::string reason = ErrnoText(errnum);
  if (!reason.empty())
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  std::string out;
  out.reserve(op.size() + path.size() + reason.size() + 3);
  out.append(op).append(" ").append(path).append(": ").append(reason);
  return out;
}

Result<InputFile> OpenFile(const std::string& path, int* errnum) {
  int unused;
  int& err = errnum ? *errnum : unused;
  err = 0;
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return Fail(SysError("open", path, err));
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    err = errno;
    ::close(fd);
    return Fail(SysError("stat", path, err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode)) {
      err = EISDIR;
      return Fail(SysError("read", path, EISDIR));
    }
    return Fail("read " + path + ": not a regular file");
  }
  return InputFile(fd, path, st.st_size);
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), size_(other.size_) {}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::string> InputFile::ReadAll(int* errnum) {
  // One byte more than the size: a read that gives fewer bytes has reached the end, so a
  // file that does not change is read in one call.
  std::string text;
  std::size_t want = static_cast<std::size_t>(size_) + 1;
  for (;;) {
    const std::size_t old_size = text.size();
    text.resize(old_size + want);
    const ssize_t n = ::read(fd_, text.data() + old_size, want);
    if (n < 0 && errno == EINTR) {
      text.resize(old_size);
      continue;
    }
    if (n < 0) {
      if (errnum) *errnum = errno;
      return Fail(SysError("read", path_, errno));
    }
    text.resize(old_size + static_cast<std::size_t>(n));
    if (n == 0 || static_cast<std::size_t>(n) < want) break;
    want = 65536;  // the file grew while it was read
  }
  return text;
}

Result<std::string> ReadFile(const std::string& path, int* errnum) {
  auto file = OpenFile(path, errnum);
  if (!file) return file.error();
  return file.value().ReadAll(errnum);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

Status OutputFile::Write(std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(SysError("write", path_, errno));
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status OutputFile::Close() {
  const int fd = std::exchange(fd_, -1);
  if (fd >= 0 && ::close(fd) != 0) return Fail(SysError("close", path_, errno));
  return {};
}

Result<OutputFile> CreateFile(const std::string& path, mode_t mode, ReadOnlyFile read_only) {
  // O_NOFOLLOW: a link as the last element fails (ELOOP) instead of being written through;
  // O_NONBLOCK: a FIFO without a reader fails (ENXIO) instead of waiting.
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  // A file with further hard links is replaced, not truncated: the truncation would change
  // it under its other names too, such as a copy of the output made of links.
  struct stat before;
  if (::lstat(path.c_str(), &before) == 0 && S_ISREG(before.st_mode) && before.st_nlink > 1 &&
      ::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return Fail(SysError("remove", path, errno));
  }
  int fd = ::open(path.c_str(), flags, mode);
  bool replace = false;
  int open_err = 0;
  if (fd < 0) {
    open_err = errno;
    replace = errno == ELOOP || errno == ENXIO ||
              (errno == EACCES && read_only == ReadOnlyFile::kReplace);
    if (!replace) return Fail(SysError("open", path, errno));
  } else {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      const int err = errno;
      ::close(fd);
      return Fail(SysError("stat", path, err));
    }
    if (!S_ISREG(st.st_mode)) {
      // A device or the like: what is written must land in a file of the output.
      ::close(fd);
      replace = true;
    }
  }
  if (replace) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      // A read-only file that cannot be replaced either: the open's error.
      if (open_err == EACCES) return Fail(SysError("open", path, EACCES));
      return Fail(SysError("remove", path, errno));
    }
    fd = ::open(path.c_str(), flags | O_EXCL, mode);
    if (fd < 0) return Fail(SysError("open", path, errno));
  }
  NoteProduced(path);
  return OutputFile(fd, path);
}

Status WriteFile(const std::string& path, std::string_view data, mode_t mode) {
  auto file = CreateFile(path, mode);
  if (!file) return file.error();
  if (Status st = file.value().Write(data); !st) return st;
  return file.value().Close();
}

}  // namespace quorvel::helper
