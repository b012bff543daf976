// The counters, the bars and the redraw thread behind the functions of progress.h.
//
// The process has one Tracker (progress.cpp); tests make their own and let it draw into a
// pipe. Every method may be called from any thread.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "progress/bar.h"

namespace quorvel::progress {

class Tracker {
 public:
  Tracker() = default;
  // Stops the display if it is still running.
  ~Tracker();
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;

  void IncrTotal(std::string_view category);
  void IncrDone(std::string_view category);
  void DescribeCurrent(std::string_view category, std::string_view description);

  // Switches the display on and starts the redraw thread, which draws on `fd` every 10 ms.
  // `width` is the terminal's width in columns, or 0 when it could not be read (the lines
  // then have the room of 80 columns, and none is taken to wrap). Only the first call counts.
  void Start(int fd, int width);
  // With the display on: waits 200 ms, draws one last time and ends the redraw thread; the
  // bars stay on the screen. Otherwise (and when called again) it returns at once.
  void Stop();

  int Done();
  int Total();
  // Writes `text` where the bars are drawn (the display's file, standard output before
  // Start), erasing the bars first while they are up; the next redraw puts them back below.
  void Print(std::string_view text);
  // The overall counters back to zero, for the next run of the process; the bars stay.
  void ResetCounters();
  // Sets the log prefix from the counters.
  void UpdatePrefix();
  // The bar lines as the next redraw writes them, in the order the categories appeared.
  std::vector<std::string> Lines();

 private:
  struct Bar {
    std::string name;
    int total = 0;
    int current = 0;
    std::string description;
  };

  Bar* Find(std::string_view name);  // with mutex_ held
  void SetPrefixLocked();            // with mutex_ held
  void RedrawLoop();
  void Draw();
  // Erases the bars while they are up, then writes `text` to `fd`.
  void WriteAbove(int fd, std::string_view text);

  // The counters, the bars and the log prefix, changed together.
  std::mutex mutex_;
  int done_ = 0;
  int total_ = 0;
  bool initialized_ = false;
  int terminal_width_ = 80;
  std::vector<Bar> bars_;                             // in the order first announced
  std::map<std::string, size_t, std::less<>> index_;  // name -> position in bars_

  // The screen: held while a block of bars or a log line is written, so that the two never
  // mix. Taken before mutex_, never after it.
  std::mutex screen_mutex_;
  int fd_ = -1;
  Screen screen_{0};
  std::vector<std::string> shown_;  // the lines of the last block drawn
  bool on_screen_ = true;           // false once a log line has erased the block
  bool finished_ = false;           // the last block is drawn: leave it alone

  std::mutex stop_mutex_;
  std::condition_variable stop_requested_;
  bool stop_called_ = false;
  bool stopping_ = false;  // the redraw thread draws once more and ends
  std::thread redraw_;
};

}  // namespace quorvel::progress
