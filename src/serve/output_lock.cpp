#include "serve/output_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "helper/file_io.h"

namespace quorvel::serve {

helper::Result<OutputLock> OutputLock::Take(const std::string& path) {
  for (;;) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return helper::Fail(helper::SysError("open", path, errno));
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int error = errno;
      close(fd);
      if (error == EWOULDBLOCK) return helper::Fail(std::string(kHeldElsewhere));
      return helper::Fail(helper::SysError("flock", path, error));
    }
    // The holder before us removes the file when it stops: a lock on a file no longer at
    // `path` keeps nobody out, so take the one there now.
    struct stat held {};
    struct stat named {};
    if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      return OutputLock(path, fd);
    }
    close(fd);
  }
}

OutputLock::OutputLock(OutputLock&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_) {
  other.fd_ = -1;
}

OutputLock::~OutputLock() {
  if (fd_ < 0) return;
  unlink(path_.c_str());  // while still held, so that no one takes the file it names
  close(fd_);
}

}  // namespace quorvel::serve
