#include "tree/config_prefetch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "config/yaml_decode.h"
#include "helper/file_io.h"

namespace quorvel::tree {

namespace {

enum class ReadResult { kMissing, kFailed, kRead };

// Reads the config.yml at `path` into `text`. A file that is certainly missing (also
// through a dangling link or a path through a non-directory) or is a directory is no
// configuration file: a directory named config.yml is a sub-directory. Any other failure
// leaves its text in `err`. Opens without querying first and reads a regular file in one
// call: two system calls fewer per directory than a query and a read up to end of file.
ReadResult ReadConfigText(const std::string& path, std::string& text, std::string& err) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return ReadResult::kMissing;
    err = helper::SysError("open", path, errno);
    return ReadResult::kFailed;
  }
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return ReadResult::kMissing;
  }
  // One byte more than the size: a regular file that gives fewer bytes has ended.
  const bool regular = known && S_ISREG(st.st_mode);
  const std::size_t want = regular ? static_cast<std::size_t>(st.st_size) + 1 : 65536;
  for (;;) {
    const std::size_t old_size = text.size();
    text.resize(old_size + want);
    const ssize_t n = ::read(fd, text.data() + old_size, want);
    if (n < 0 && errno == EINTR) {
      text.resize(old_size);
      continue;
    }
    if (n < 0) {
      err = helper::SysError("read", path, errno);
      ::close(fd);
      return ReadResult::kFailed;
    }
    text.resize(old_size + static_cast<std::size_t>(n));
    if (n == 0 || (regular && static_cast<std::size_t>(n) < want)) break;
  }
  ::close(fd);
  return ReadResult::kRead;
}

}  // namespace

ConfigFile LoadConfigFile(const std::string& path) {
  ConfigFile file;
  std::string text, err;
  switch (ReadConfigText(path, text, err)) {
    case ReadResult::kMissing:
      return file;
    case ReadResult::kFailed:
      file.exists = true;
      file.read_error = std::move(err);
      return file;
    case ReadResult::kRead:
      file.exists = true;
      file.decode_error = config::DecodePathConfig(text, file.config);
      return file;
  }
  return file;
}

class ConfigPrefetch::Batch {
 public:
  enum class State { kQueued, kRunning, kDone, kTaken };
  struct Slot {
    std::string path;  // not changed after Push: read without the lock
    State state = State::kQueued;
    ConfigFile result;
  };

  std::vector<Slot> slots;
  std::size_t next = 0;   // no slot before it is still queued
  std::size_t taken = 0;  // slots handed to the walk
};

ConfigPrefetch::ConfigPrefetch(unsigned max_workers) : max_workers_(max_workers) {}

ConfigPrefetch::~ConfigPrefetch() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_ready_.notify_all();
  for (auto& worker : workers_) worker.join();
}

std::shared_ptr<ConfigPrefetch::Batch> ConfigPrefetch::Push(std::vector<std::string> paths) {
  if (paths.empty()) return nullptr;
  auto batch = std::make_shared<Batch>();
  batch->slots.resize(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) batch->slots[i].path = std::move(paths[i]);
  const std::size_t wanted = std::min<std::size_t>(max_workers_, workers_.size() + paths.size());
  {
    std::lock_guard lock(mutex_);
    batches_.push_back(batch);
  }
  work_ready_.notify_all();
  while (workers_.size() < wanted) {
    try {
      workers_.emplace_back(&ConfigPrefetch::Work, this);
    } catch (const std::system_error&) {
      break;  // no more threads: the walk loads what the running workers do not
    }
  }
  return batch;
}

ConfigFile ConfigPrefetch::Take(const std::shared_ptr<Batch>& batch, std::size_t index) {
  std::unique_lock lock(mutex_);
  Batch::Slot& slot = batch->slots[index];
  const bool load_here = slot.state == Batch::State::kQueued;
  if (!load_here) file_done_.wait(lock, [&] { return slot.state == Batch::State::kDone; });
  slot.state = Batch::State::kTaken;
  if (++batch->taken == batch->slots.size()) {
    batches_.erase(std::find(batches_.begin(), batches_.end(), batch));
  }
  if (load_here) {
    lock.unlock();
    return LoadConfigFile(slot.path);
  }
  return std::move(slot.result);
}

std::shared_ptr<ConfigPrefetch::Batch> ConfigPrefetch::NextBatch() {
  for (auto it = batches_.rbegin(); it != batches_.rend(); ++it) {
    Batch& batch = **it;
    while (batch.next < batch.slots.size() &&
           batch.slots[batch.next].state != Batch::State::kQueued) {
      ++batch.next;
    }
    if (batch.next < batch.slots.size()) return *it;
  }
  return nullptr;
}

void ConfigPrefetch::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    std::shared_ptr<Batch> batch;
    work_ready_.wait(lock, [&] { return stop_ || (batch = NextBatch()); });
    if (stop_) return;
    Batch::Slot& slot = batch->slots[batch->next++];
    slot.state = Batch::State::kRunning;
    lock.unlock();
    ConfigFile file = LoadConfigFile(slot.path);
    lock.lock();
    slot.result = std::move(file);
    slot.state = Batch::State::kDone;
    file_done_.notify_one();  // only the walk ever waits
  }
}

}  // namespace quorvel::tree
