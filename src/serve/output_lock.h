// The lock that keeps a second server off an output directory: two servers would swap the
// same output and staging directories under each other. An flock on a file beside the
// output (never inside it, which every rebuild replaces), held while the server runs; the
// kernel lets go of it when the process ends, however it ends.
//
// Owned by the serve session on the main thread.
#pragma once

#include <optional>
#include <string>

#include "helper/result.h"

namespace quorvel::serve {

class OutputLock {
 public:
  // Takes the lock at `path` without waiting. Fails with kHeldElsewhere when another
  // process holds it, else with the system's error.
  static helper::Result<OutputLock> Take(const std::string& path);

  OutputLock(OutputLock&& other) noexcept;
  OutputLock& operator=(OutputLock&&) = delete;
  // Removes the file and lets go of the lock.
  ~OutputLock();

 private:
  OutputLock(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::string path_;
  int fd_ = -1;
};

// Why Take fails when another server holds the lock.
inline constexpr std::string_view kHeldElsewhere = "held by another process";

}  // namespace quorvel::serve
