// Reading the config.yml files of a content tree ahead of the walk.
//
// Parsing the files is most of the cost of reading a tree, and it depends on nothing but
// the file: worker threads read and decode the files of the sub-directories a node has
// listed, while the walk (main thread) merges, logs and reports in its own order. A worker
// never logs and never ends the process; errors travel in the result to the walk, which
// reports the first one in walk order exactly as an inline read would.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/path_config.h"
#include "config/yaml_decode.h"
#include "helper/result.h"

namespace quorvel::tree {

// A directory's config.yml as read from disk, not yet merged with the parent's configuration.
struct ConfigFile {
  bool exists = false;                           // false: certainly missing (or a directory)
  helper::Status read;                           // fails when the file could not be read
  helper::Status decode;                         // fails when the file is no valid configuration
  config::PathConfig config;                     // what the file gave
  std::vector<config::NearMissKey> near_misses;  // keys that differ from known ones in case
};

// Queries, reads and decodes `path`. Pure: no logging, safe on any thread.
ConfigFile LoadConfigFile(const std::string& path);

// The worker pool of one tree walk. The walk pushes the config.yml paths of a node's
// sub-directories as a batch when it lists the node, and takes each result when it reaches
// the sub-directory. Workers take files in walk order (the newest batch first, since a
// depth-first walk finishes the newest node's children before returning to older ones).
// Taking a file no worker has started loads it on the calling thread, so the walk never
// waits for work that has not begun. Owned by the walk on the main thread; the destructor
// stops and joins the workers (files they have not started are dropped).
class ConfigPrefetch {
 public:
  class Batch;

  // Starts at most `max_workers` threads, lazily, once there is work for them.
  explicit ConfigPrefetch(unsigned max_workers);
  ~ConfigPrefetch();
  ConfigPrefetch(const ConfigPrefetch&) = delete;
  ConfigPrefetch& operator=(const ConfigPrefetch&) = delete;

  // Queues the files in `paths` for the workers; null for an empty list.
  std::shared_ptr<Batch> Push(std::vector<std::string> paths);
  // The result for `paths[index]` of the batch; each index is taken once. Once every file of
  // a batch is taken, it leaves the queue.
  ConfigFile Take(const std::shared_ptr<Batch>& batch, std::size_t index);

 private:
  void Work();
  // The newest batch with a file nobody has started, or null; needs mutex_.
  std::shared_ptr<Batch> NextBatch();

  const unsigned max_workers_;
  std::mutex mutex_;
  std::condition_variable work_ready_;           // a file was queued, or stop_
  std::condition_variable file_done_;            // a worker finished a file the walk waits for
  std::vector<std::shared_ptr<Batch>> batches_;  // oldest first
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace quorvel::tree
