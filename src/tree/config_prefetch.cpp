#include "tree/config_prefetch.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "config/yaml_decode.h"
#include "helper/file_io.h"

namespace quorvel::tree {

ConfigFile LoadConfigFile(const std::string& path) {
  ConfigFile file;
  // A file that is certainly missing (also through a dangling link or a path through a
  // non-directory) or is a directory is no configuration file: a directory named config.yml
  // is a sub-directory. Opens without querying first: a query costs a system call per
  // directory.
  int errnum = 0;
  auto text = helper::ReadFile(path, &errnum);
  if (!text) {
    if (errnum == ENOENT || errnum == ENOTDIR || errnum == EISDIR) return file;
    file.exists = true;
    file.read = base::InFile(text.error(), path);
    return file;
  }
  file.exists = true;
  file.decode = config::DecodePathConfig(text.value(), file.config, &file.near_misses);
  if (!file.decode) file.decode = base::InFile(file.decode.error(), path);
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
