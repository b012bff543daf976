#include "helper/write_if_changed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "helper/file_io.h"
#include "helper/produced.h"

namespace quorvel::helper {
namespace {

constexpr size_t kChunk = 1 << 16;

// Reads exactly `n` bytes at `offset`; false on an error or an early end.
bool ReadAt(int fd, char* buffer, size_t n, off_t offset) {
  while (n > 0) {
    const ssize_t got = ::pread(fd, buffer, n, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer += got;
    n -= static_cast<size_t>(got);
    offset += got;
  }
  return true;
}

// Whether the regular file at `path` itself has `size` bytes equal to what `chunk_at` gives
// for each stretch (offset, length) of them; `chunk_at` answers null when it cannot.
bool HoldsChunks(const std::string& path, off_t size,
                 const std::function<const char*(off_t, size_t)>& chunk_at) {
  // O_NOFOLLOW: a link is not what the output holds; O_NONBLOCK: a FIFO does not wait.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size;
  char buffer[kChunk];
  for (off_t pos = 0; same && pos < size; pos += static_cast<off_t>(kChunk)) {
    const size_t n = std::min(kChunk, static_cast<size_t>(size - pos));
    const char* expected = chunk_at(pos, n);
    same =
        expected != nullptr && ReadAt(fd, buffer, n, pos) && std::memcmp(buffer, expected, n) == 0;
  }
  ::close(fd);
  return same;
}

}  // namespace

bool FileHolds(const std::string& path, std::string_view data) {
  return HoldsChunks(path, static_cast<off_t>(data.size()),
                     [&](off_t pos, size_t) { return data.data() + pos; });
}

bool FileHoldsSameAs(const std::string& path, int source) {
  struct stat st;
  if (::fstat(source, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  char buffer[kChunk];
  return HoldsChunks(path, st.st_size, [&](off_t pos, size_t n) -> const char* {
    return ReadAt(source, buffer, n, pos) ? buffer : nullptr;
  });
}

Status WriteFileIfChanged(const std::string& path, std::string_view data, mode_t mode) {
  if (FileHolds(path, data)) {
    NoteProduced(path);
    return {};
  }
  return WriteFile(path, data, mode);
}

}  // namespace quorvel::helper
