#include "output/compress.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "config/global_config.h"
#include "helper/file_io.h"
#include "helper/file_time.h"
#include "helper/list_dir.h"
#include "jobm/jobm.h"
#include "logger/logger.h"
#include "output/encoders.h"
#include "progress/progress.h"

namespace quorvel::output {
namespace {

// What differs between the two companions: suffix, encoder and failure messages.
struct Codec {
  const char* suffix;
  helper::Result<std::string> (*encode)(std::string_view);
  bool (*decodes_to)(std::string_view compressed, std::string_view data);
  const char* content_failed;  // compressing in-memory content, or writing it
  const char* file_failed;     // reading the source, compressing it, or writing it
};

constexpr Codec kBrotli{".br", BrotliEncode, BrotliDecodesTo,
                        "could not write brotli content for '%s'",
                        "could not write brotli file for '%s'"};
constexpr Codec kGzip{".gz", GzipEncode, GzipDecodesTo, "could not write gziped content for '%s'",
                      "could not gzip file '%s'"};

// Compresses, writes and closes. A failed close is reported like a failed write.
helper::Status EncodeInto(helper::OutputFile& out, std::string_view data, const Codec& codec) {
  auto compressed = codec.encode(data);
  if (!compressed) {
    static_cast<void>(out.Close());  // the failed compression is the error to report
    return compressed.error();
  }
  helper::Status status = out.Write(compressed.value());
  helper::Status closed = out.Close();
  return status ? closed : status;
}

// Whether the companion `target` of `file` from an earlier run can stay: a regular file, not
// older than `file` (the web server refuses an older one), and exactly the stream of `file`'s
// bytes, so that a companion cut short by an ended run or made from other bytes is remade.
// Whatever cannot be read counts as out of date: the writing reports it.
bool CompanionUpToDate(const std::string& file, const std::string& target,
                       const std::optional<std::string>& content, const Codec& codec) {
  struct stat companion, source;
  if (::lstat(target.c_str(), &companion) != 0 || !S_ISREG(companion.st_mode) ||
      ::stat(file.c_str(), &source) != 0 || helper::Earlier(companion.st_mtim, source.st_mtim)) {
    return false;
  }
  auto compressed = helper::ReadFile(target);
  if (!compressed) return false;
  if (content) return codec.decodes_to(compressed.value(), *content);
  auto data = helper::ReadFile(file);
  return data && codec.decodes_to(compressed.value(), data.value());
}

void WriteCompanion(const std::string& file, const std::optional<std::string>& content,
                    const Codec& codec) {
  const std::string target = file + codec.suffix;
  if (CompanionUpToDate(file, target, content, codec)) {
    logger::D("compressed output file is up to date: %s", target);
    return;
  }
  logger::I("writing to compressed output file: %s", target);
  auto out = helper::CreateFile(target, 0666);
  if (!out) logger::Eexit(out.error(), "could not create file '%s'", target);

  if (content) {
    logger::Eexit(EncodeInto(out.value(), *content, codec), codec.content_failed, file);
    return;
  }
  int errnum = 0;
  auto in = helper::OpenFile(file, &errnum);
  if (!in) {
    // What opens but is no regular file (a directory, a FIFO) fails like a failed read.
    const bool opened = errnum == EISDIR || errnum == 0;
    logger::Eexit(in.error(), opened ? codec.file_failed : "could not open file '%s'", file);
  }
  auto data = in.value().ReadAll();
  if (!data) logger::Eexit(data.error(), codec.file_failed, file);
  logger::Eexit(EncodeInto(out.value(), data.value(), codec), codec.file_failed, file);
}

}  // namespace

void ForEachFileBelow(const std::string& dir,
                      const std::function<void(const std::string&)>& visit) {
  std::vector<helper::DirEntry> entries;
  logger::Eexit(helper::ListDir(dir, entries), "could not read dir '%s'", dir);
  for (const helper::DirEntry& entry : entries) {
    std::string path = dir + "/" + entry.name;
    if (entry.kind == helper::EntryKind::kDirectory) {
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

void CompressFile(const config::CompressConfig& conf, const std::string& filename,
                  const std::optional<std::string>& content) {
  if (!conf.Extensions.contains(std::string(CompressExtension(filename)))) return;
  if (conf.Brotli) handleBrotliCompression(filename, content);
  if (conf.GZIP) WriteCompanion(filename, content, kGzip);
}

void handleCompression(const config::CompressConfig& conf, const std::string& filename,
                       std::optional<std::string> content) {
  if ((!conf.Brotli && !conf.GZIP) ||
      !conf.Extensions.contains(std::string(CompressExtension(filename)))) {
    // The job would do nothing: count it as run at once instead of waking a worker for it,
    // which would hold up every page while the workers are busy or not yet scheduled.
    progress::IncrTotal("compress");
    progress::IncrDone("compress");
    return;
  }
  // The job owns a copy of the settings: the run's configuration is the main thread's.
  jobm::Job job{
      [conf, filename, content = std::move(content)] { CompressFile(conf, filename, content); },
      filename, "compress", filename};
  std::vector<jobm::Job> list;
  list.push_back(std::move(job));
  jobm::Enqueue(std::move(list));
}

void compressFilesInDir(const config::CompressConfig& conf, const std::string& dir) {
  logger::N("compressing configured files in: %s", dir);
  ForEachFileBelow(dir,
                   [&](const std::string& file) { handleCompression(conf, file, std::nullopt); });
}

}  // namespace quorvel::output
