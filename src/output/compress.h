// Compressed companions of output files: name.br (Brotli) and name.gz (gzip) next to every
// file whose extension is a key of the site's Compress.Extensions (`conf`).
//
// handleCompression and compressFilesInDir run on the main thread and only queue jobs; the
// companions are written on the worker threads (jobm). Every failure inside a job is fatal:
// logged at ERROR and the process ends with status 1 from that worker. A directory that
// cannot be listed is answered to the caller on the main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "config/global_config.h"
#include "helper/result.h"

namespace quorvel::output {

// A switch of the build: Brotli rules go into the web server configuration.
inline constexpr bool brotliSupported = true;

// Queues the compression of `filename`. `content`, when given, is the file's complete
// content and is moved into the job; without it the job reads the file, which must be
// complete by now. Jobs for the same file run one after another in the order queued.
void handleCompression(const config::CompressConfig& conf, const std::string& filename,
                       std::optional<std::string> content);

// Queues every file below `dir`, directories depth first, entries in byte order of their
// names. Stops at a directory that cannot be listed: "could not read dir '%s' (Error: %s)".
[[nodiscard]] helper::Status compressFilesInDir(const config::CompressConfig& conf,
                                                const std::string& dir);

// Calls `visit` with dir + "/" + name for every entry below `dir` that is not a directory,
// walking directories depth first and entries in byte order of their names. Stops at a
// directory that cannot be listed: "could not read dir '%s' (Error: %s)".
[[nodiscard]] helper::Status ForEachFileBelow(const std::string& dir,
                                              const std::function<void(const std::string&)>& visit);

// The job itself: writes the configured companions of `filename` now, .br complete
// before .gz starts. Answers the first failure with the line the job ends the run with
// ("could not create file '%s' (Error: %s)", ...).
[[nodiscard]] helper::Status CompressFile(const config::CompressConfig& conf,
                                          const std::string& filename,
                                          const std::optional<std::string>& content);

// Writes filename + ".br"; part of CompressFile.
[[nodiscard]] helper::Status handleBrotliCompression(const std::string& filename,
                                                     const std::optional<std::string>& content);

// The last path element's text from its last "." on ("a/b.tar.gz" -> ".gz"), or empty.
std::string_view CompressExtension(std::string_view filename);

}  // namespace quorvel::output
