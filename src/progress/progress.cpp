#include "progress/progress.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "logger/logger.h"

namespace quorvel::progress {
namespace {

struct Category {
  std::string name;
  int total = 0;
  int current = 0;
  std::string description;
};

struct State {
  std::mutex mutex;
  int done = 0;
  int total = 0;
  bool initialized = false;
  bool stopped = false;
  int terminal_width = 80;
  std::vector<Category> categories;                  // in the order first announced
  std::map<std::string, size_t, std::less<>> index;  // name -> position in `categories`
};

// Never destroyed: worker threads may still count while the process ends.
State& GetState() {
  static State* state = new State;
  return *state;
}

// Called with the lock held, so that the prefix always matches the counters.
void updateLoggerPrefix(const State& state) {
  logger::SetPrefix(PrefixText(state.done, state.total));
}

Category* Find(State& state, std::string_view name) {
  auto it = state.index.find(name);
  return it == state.index.end() ? nullptr : &state.categories[it->second];
}

int ReadTerminalWidth() {
  int fd = open("/dev/tty", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 80;
  winsize size{};
  int width = (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) ? size.ws_col : 80;
  close(fd);
  return width;
}

// The prefix shows the two zero counters from the first log line on.
const bool kPrefixSet = [] {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  updateLoggerPrefix(state);
  return true;
}();

}  // namespace

std::string PrefixText(int done, int total) {
  return fmt::format("{:3d}/{:3d}: ", done, total);
}

void IncrTotal(std::string_view category) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  ++state.total;
  updateLoggerPrefix(state);
  if (!state.initialized) return;
  if (Category* c = Find(state, category)) {
    ++c->total;
    return;
  }
  state.index.emplace(std::string(category), state.categories.size());
  state.categories.push_back(Category{std::string(category), 1, 0, {}});
}

void IncrDone(std::string_view category) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  ++state.done;
  updateLoggerPrefix(state);
  if (!state.initialized) return;
  if (Category* c = Find(state, category)) {
    if (c->current < c->total) ++c->current;
    c->description.clear();
  }
}

void DescribeCurrent(std::string_view category, std::string_view description) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  if (!state.initialized) return;
  if (Category* c = Find(state, category)) c->description = description;
}

void Start() {
  int width = ReadTerminalWidth();
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.terminal_width = width;
  state.initialized = true;
}

void Stop() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  if (state.initialized) state.stopped = true;
}

int OverallDone() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  return state.done;
}

int OverallTotal() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  return state.total;
}

}  // namespace quorvel::progress
