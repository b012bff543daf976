// Whole-file reads and writes, the one way quorvel reads and writes files, with the system's
// error text. Any thread may call them; errors are returned as values.
//
// Reading takes regular files only: a FIFO, a device or a directory fails at once with a
// read error instead of hanging or growing without end. Writing never goes through what is
// at the target path: a symbolic link (left by an earlier run, or copied from the content),
// a FIFO or a device there is removed and a new file made in its place, and so is a file
// with further hard links, whose other names keep their content.
#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

#include "helper/result.h"

namespace quorvel::helper {

// "open site/config.yml: no such file or directory": the operation, the path and the
// system's text for `errnum` with its first letter in lower case.
std::string SysError(std::string_view op, std::string_view path, int errnum);

// The system's text for `errnum` as it gives it ("No such file or directory").
std::string ErrnoText(int errnum);

// A regular file open for reading; closed when destroyed.
class InputFile {
 public:
  InputFile(int fd, std::string path, off_t size) : fd_(fd), path_(std::move(path)), size_(size) {}
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) = delete;
  ~InputFile();

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Everything from the current position to the end; `errnum` as for OpenFile.
  Result<std::string> ReadAll(int* errnum = nullptr);

 private:
  int fd_;
  std::string path_;
  off_t size_;
};

// Opens the regular file at `path` for reading (a link to one is followed). A directory
// fails with "read <path>: is a directory", any other kind of file with "read <path>: not
// a regular file". `errnum`, when given, receives the system's error number of a failure
// (EISDIR for a directory, 0 for another kind of file that is no regular file).
Result<InputFile> OpenFile(const std::string& path, int* errnum = nullptr);

// OpenFile and ReadAll: the whole content of the regular file at `path`.
Result<std::string> ReadFile(const std::string& path, int* errnum = nullptr);

// A file open for writing; closed when destroyed (without reporting), or by Close.
class OutputFile {
 public:
  OutputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) = delete;
  ~OutputFile();

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Writes all of `data`.
  Status Write(std::string_view data);
  // Closes the file and reports a failed close: on some file systems a full disk shows only
  // there, and a short file must not pass silently.
  Status Close();

 private:
  int fd_;
  std::string path_;
};

// How CreateFile treats a regular file that the process may not write.
enum class ReadOnlyFile {
  kFail,     // an error, as for any file that cannot be opened
  kReplace,  // removed and made anew, as the directory allows (copies of read-only sources)
};

// Opens `path` for writing, created with `mode` (before the file creation mask) or truncated.
// Anything at `path` that is not a regular file or a directory is removed first and a new file
// made in its place; the last path element is never followed. Does not block on a FIFO.
Result<OutputFile> CreateFile(const std::string& path, mode_t mode,
                              ReadOnlyFile read_only = ReadOnlyFile::kFail);

// CreateFile, Write and Close: `path` holds exactly `data` afterwards.
Status WriteFile(const std::string& path, std::string_view data, mode_t mode);

}  // namespace quorvel::helper
