#include "output/compress.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "config/global_config.h"
#include "helper/file_io.h"
#include "helper/file_time.h"
#include "helper/list_dir.h"
#include "helper/produced.h"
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

helper::Status WriteCompanion(const std::string& file, const std::optional<std::string>& content,
                              const Codec& codec) {
  const std::string target = file + codec.suffix;
  if (CompanionUpToDate(file, target, content, codec)) {
    logger::D("compressed output file is up to date: %s", target);
    helper::NoteProduced(target);
    return {};
  }
  logger::I("writing to compressed output file: %s", target);
  auto out = helper::CreateFile(target, 0666);
  if (!out) return helper::FailWith(out.error(), "could not create file '%s'", target);

  if (content) {
    if (auto done = EncodeInto(out.value(), *content, codec); !done) {
      return helper::FailWith(done.error(), codec.content_failed, file);
    }
    return {};
  }
  int errnum = 0;
  auto in = helper::OpenFile(file, &errnum);
  if (!in) {
    // What opens but is no regular file (a directory, a FIFO) fails like a failed read.
    const bool opened = errnum == EISDIR || errnum == 0;
    return helper::FailWith(in.error(), opened ? codec.file_failed : "could not open file '%s'",
                            file);
  }
  auto data = in.value().ReadAll();
  if (!data) return helper::FailWith(data.error(), codec.file_failed, file);
  if (auto done = EncodeInto(out.value(), data.value(), codec); !done) {
    return helper::FailWith(done.error(), codec.file_failed, file);
  }
  return {};
}

}  // namespace

helper::Status ForEachFileBelow(const std::string& dir,
                                const std::function<void(const std::string&)>& visit) {
  std::vector<helper::DirEntry> entries;
  if (auto listed = helper::ListDir(dir, entries); !listed) {
    return helper::FailWith(listed.error(), "could not read dir '%s'", dir);
  }
  for (const helper::DirEntry& entry : entries) {
    std::string path = dir + "/" + entry.name;
    if (entry.kind != helper::EntryKind::kDirectory) {
      visit(path);
    } else if (auto walked = ForEachFileBelow(path, visit); !walked) {
      return walked;
    }
  }
  return {};
}

std::string_view CompressExtension(std::string_view filename) {
  std::string_view base = filename.substr(filename.rfind('/') + 1);  // npos + 1 == 0
  size_t dot = base.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : base.substr(dot);
}

helper::Status handleBrotliCompression(const std::string& filename,
                                       const std::optional<std::string>& content) {
  return WriteCompanion(filename, content, kBrotli);
}

helper::Status CompressFile(const config::CompressConfig& conf, const std::string& filename,
                            const std::optional<std::string>& content) {
  if (!conf.Extensions.contains(std::string(CompressExtension(filename)))) return {};
  if (conf.Brotli) {
    if (auto written = handleBrotliCompression(filename, content); !written) return written;
  }
  if (conf.GZIP) return WriteCompanion(filename, content, kGzip);
  return {};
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
  // The job owns a copy of the settings: the run's configuration is the main thread's. A
  // failed job ends the run at once, from its worker.
  jobm::Job job{[conf, filename, content = std::move(content)] {
                  const helper::Status done = CompressFile(conf, filename, content);
                  if (!done) logger::Exit("%s", done.error().message);
                },
                filename, "compress", filename};
  std::vector<jobm::Job> list;
  list.push_back(std::move(job));
  jobm::Enqueue(std::move(list));
}

helper::Status compressFilesInDir(const config::CompressConfig& conf, const std::string& dir) {
  logger::N("compressing configured files in: %s", dir);
  return ForEachFileBelow(
      dir, [&](const std::string& file) { handleCompression(conf, file, std::nullopt); });
}

}  // namespace quorvel::output
