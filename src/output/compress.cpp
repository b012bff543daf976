#include "output/compress.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "config/global_config.h"
#include "helper/file_io.h"
#include "jobm/jobm.h"
#include "logger/logger.h"
#include "output/encoders.h"
#include "progress/progress.h"

namespace quorvel::output {
namespace {

// What differs between the two companions: suffix, encoder and failure messages.
struct Codec {
  const char* suffix;
  std::optional<std::string> (*encode)(std::string_view, std::string&);
  const char* content_failed;  // compressing in-memory content, or writing it
  const char* file_failed;     // reading the source, compressing it, or writing it
};

constexpr Codec kBrotli{".br", BrotliEncode, "could not write brotli content for '%s'",
                        "could not write brotli file for '%s'"};
constexpr Codec kGzip{".gz", GzipEncode, "could not write gziped content for '%s'",
                      "could not gzip file '%s'"};

std::optional<std::string> WriteAll(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return helper::SysError("write", path, errno);
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return std::nullopt;
}

std::optional<std::string> ReadAll(int fd, const std::string& path, std::string& out) {
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return helper::SysError("read", path, errno);
    }
    if (n == 0) return std::nullopt;
    out.append(buffer, static_cast<size_t>(n));
  }
}

// Compresses, writes and closes. A failed close is reported like a failed write: on some
// file systems a full disk shows only there, and a short companion must not pass silently.
std::optional<std::string> EncodeInto(int fd, std::string_view data, const Codec& codec,
                                      const std::string& target) {
  std::string compressed;
  std::optional<std::string> err = codec.encode(data, compressed);
  if (!err) err = WriteAll(fd, compressed, target);
  if (::close(fd) != 0 && !err) err = helper::SysError("close", target, errno);
  return err;
}

void WriteCompanion(const std::string& file, const std::optional<std::string>& content,
                    const Codec& codec) {
  const std::string target = file + codec.suffix;
  logger::I("writing to compressed output file: %s", target);
  int out = ::open(target.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0)
    logger::Eexit(helper::SysError("open", target, errno), "could not create file '%s'", target);

  if (content) {
    logger::Eexit(EncodeInto(out, *content, codec, target), codec.content_failed, file);
    return;
  }
  int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0)
    logger::Eexit(helper::SysError("open", file, errno), "could not open file '%s'", file);
  std::string data;
  std::optional<std::string> err = ReadAll(in, file, data);
  ::close(in);
  if (err) {
    ::close(out);
  } else {
    err = EncodeInto(out, data, codec, target);
  }
  logger::Eexit(err, codec.file_failed, file);
}

struct DirEntry {
  std::string name;
  bool is_dir;
};

}  // namespace

void ForEachFileBelow(const std::string& dir,
                      const std::function<void(const std::string&)>& visit) {
  DIR* handle = ::opendir(dir.c_str());
  if (handle == nullptr)
    logger::Eexit(helper::SysError("open", dir, errno), "could not read dir '%s'", dir);
  std::vector<DirEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(handle);
    if (entry == nullptr) break;
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool is_dir = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st;
      is_dir = ::lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    entries.push_back({std::move(name), is_dir});
  }
  int err = errno;
  ::closedir(handle);
  if (err != 0)
    logger::Eexit(helper::SysError("readdir", dir, err), "could not read dir '%s'", dir);

  // std::string compares as unsigned bytes: ascending byte order of the names.
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  for (const DirEntry& entry : entries) {
    std::string path = dir + "/" + entry.name;
    if (entry.is_dir) {
      ForEachFileBelow(path, visit);
    } else {
      visit(path);
    }
  }
}

std::string_view CompressExtension(std::string_view filename) {
  std::string_view base = filename.substr(filename.rfind('/') + 1);  // npos + 1 == 0
  size_t dot = base.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : base.substr(dot);
}

void handleBrotliCompression(const std::string& filename,
                             const std::optional<std::string>& content) {
  WriteCompanion(filename, content, kBrotli);
}

void CompressFile(const std::string& filename, const std::optional<std::string>& content) {
  const config::CompressConfig& conf = config::Config.Compress;
  if (!conf.Extensions.contains(std::string(CompressExtension(filename)))) return;
  if (conf.Brotli) handleBrotliCompression(filename, content);
  if (conf.GZIP) WriteCompanion(filename, content, kGzip);
}

void handleCompression(const std::string& filename, std::optional<std::string> content) {
  const config::CompressConfig& conf = config::Config.Compress;
  if ((!conf.Brotli && !conf.GZIP) ||
      !conf.Extensions.contains(std::string(CompressExtension(filename)))) {
    // The job would do nothing: count it as run at once instead of waking a worker for it,
    // which would hold up every page while the workers are busy or not yet scheduled.
    progress::IncrTotal("compress");
    progress::IncrDone("compress");
    return;
  }
  jobm::Job job{[filename, content = std::move(content)] { CompressFile(filename, content); },
                filename, "compress", filename};
  std::vector<jobm::Job> list;
  list.push_back(std::move(job));
  jobm::Enqueue(std::move(list));
}

void compressFilesInDir(const std::string& dir) {
  logger::N("compressing configured files in: %s", dir);
  ForEachFileBelow(dir, [](const std::string& file) { handleCompression(file, std::nullopt); });
}

}  // namespace quorvel::output
