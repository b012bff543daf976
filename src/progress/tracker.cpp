#include "progress/tracker.h"

#include <unistd.h>

#include <chrono>

#include "logger/logger.h"
#include "progress/progress.h"

namespace quorvel::progress {

using std::chrono::milliseconds;

Tracker::~Tracker() {
  if (redraw_.joinable()) {
    {
      std::lock_guard lock(stop_mutex_);
      stopping_ = true;
    }
    stop_requested_.notify_one();
    redraw_.join();
    logger::SetLineWriter({});
  }
}

Tracker::Bar* Tracker::Find(std::string_view name) {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &bars_[it->second];
}

void Tracker::SetPrefixLocked() {
  logger::SetPrefix(PrefixText(done_, total_));
}

void Tracker::ResetCounters() {
  std::lock_guard lock(mutex_);
  done_ = 0;
  total_ = 0;
  SetPrefixLocked();
}

void Tracker::UpdatePrefix() {
  std::lock_guard lock(mutex_);
  SetPrefixLocked();
}

void Tracker::IncrTotal(std::string_view category) {
  std::lock_guard lock(mutex_);
  ++total_;
  SetPrefixLocked();
  if (!initialized_) return;
  if (Bar* bar = Find(category)) {
    ++bar->total;
    return;
  }
  index_.emplace(std::string(category), bars_.size());
  bars_.push_back(Bar{std::string(category), 1, 0, {}});
}

void Tracker::IncrDone(std::string_view category) {
  std::lock_guard lock(mutex_);
  ++done_;
  SetPrefixLocked();
  if (!initialized_) return;
  if (Bar* bar = Find(category)) {
    if (bar->current < bar->total) ++bar->current;
    bar->description.clear();
  }
}

void Tracker::DescribeCurrent(std::string_view category, std::string_view description) {
  std::lock_guard lock(mutex_);
  if (!initialized_) return;
  // Descriptions name remote addresses too: shown like a logged value (no password, no
  // control character that would move the cursor on the terminal).
  if (Bar* bar = Find(category)) bar->description = logger::LoggableValue(description);
}

int Tracker::Done() {
  std::lock_guard lock(mutex_);
  return done_;
}

int Tracker::Total() {
  std::lock_guard lock(mutex_);
  return total_;
}

// Copies the bars under the lock and formats them after it: a redraw thread that loses the
// processor while it holds the lock would stall every counting thread.
std::vector<std::string> Tracker::Lines() {
  std::vector<Bar> bars;
  int width;
  {
    std::lock_guard lock(mutex_);
    bars = bars_;
    width = terminal_width_;
  }
  std::vector<std::string> lines;
  lines.reserve(bars.size());
  for (const Bar& bar : bars) {
    lines.push_back(BarLine(bar.name, bar.current, bar.total, bar.description, width));
  }
  return lines;
}

void Tracker::Start(int fd, int width) {
  {
    std::lock_guard lock(mutex_);
    if (initialized_) return;
    initialized_ = true;
    terminal_width_ = width > 0 ? width : 80;
  }
  {
    std::lock_guard lock(screen_mutex_);
    fd_ = fd;
    screen_ = Screen(width);
  }
  // Log lines from now on clear the bars first; the next redraw puts them back below.
  logger::SetLineWriter([this](std::string_view line) { WriteAbove(STDERR_FILENO, line); });
  redraw_ = std::thread([this] { RedrawLoop(); });
}

void Tracker::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (!initialized_) return;
  }
  {
    std::lock_guard lock(stop_mutex_);
    if (stop_called_) return;
    stop_called_ = true;
  }
  // Leaves the last jobs' bars in view for a moment before the final state is drawn.
  std::this_thread::sleep_for(milliseconds(200));
  {
    std::lock_guard lock(stop_mutex_);
    stopping_ = true;
  }
  stop_requested_.notify_one();
  redraw_.join();
  logger::SetLineWriter({});
}

void Tracker::RedrawLoop() {
  for (;;) {
    bool last;
    {
      std::unique_lock lock(stop_mutex_);
      last = stop_requested_.wait_for(lock, milliseconds(10), [this] { return stopping_; });
    }
    Draw();
    if (last) {
      std::lock_guard lock(screen_mutex_);
      finished_ = true;
      return;
    }
  }
}

// A block equal to the one on the screen is not written again: the screen would look the
// same, and a terminal that redraws 100 times a second flickers.
void Tracker::Draw() {
  std::lock_guard lock(screen_mutex_);
  std::vector<std::string> lines = Lines();
  if (on_screen_ && lines == shown_) return;
  logger::WriteToFd(fd_, screen_.Redraw(lines));
  shown_ = std::move(lines);
  on_screen_ = true;
}

void Tracker::WriteAbove(int fd, std::string_view text) {
  std::lock_guard lock(screen_mutex_);
  if (!finished_ && screen_.Rows() > 0) {
    logger::WriteToFd(fd_, screen_.Erase());
    on_screen_ = false;
  }
  logger::WriteToFd(fd, text);
}

void Tracker::Print(std::string_view text) {
  int fd;
  {
    std::lock_guard lock(screen_mutex_);
    fd = fd_ >= 0 ? fd_ : STDOUT_FILENO;
  }
  WriteAbove(fd, text);
}

}  // namespace quorvel::progress
