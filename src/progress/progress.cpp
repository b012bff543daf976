/*
 * Free functions that forward each call to one process-wide Tracker created on first use, so any
 * thread can count without owning it. The display draws on standard output, at the width read from
 * the controlling terminal.
 */
#include "progress/progress.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "progress/tracker.h"

namespace quorvel::progress {
namespace {

// Never destroyed: worker threads may still count while the process ends.
Tracker& Global() {
  static Tracker* tracker = new Tracker;
  return *tracker;
}

}  // namespace

int ReadTerminalWidth() {
  // Reading /dev/tty rather than standard output gives a width even when output is redirected;
  // O_NOCTTY keeps the open from making it the controlling terminal.
  int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return 0;
  winsize size{};
  // A failed query counts as width 0, the same as no terminal.
  int width = ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
  close(fd);
  return width;
}

std::string PrefixText(int done, int total) {
  return fmt::format("{:3d}/{:3d}: ", done, total);
}

void updateLoggerPrefix() {
  Global().UpdatePrefix();
}

void IncrTotal(std::string_view category) {
  Global().IncrTotal(category);
}

void IncrDone(std::string_view category) {
  Global().IncrDone(category);
}

void DescribeCurrent(std::string_view category, std::string_view description) {
  Global().DescribeCurrent(category, description);
}

void Start() {
  Global().Start(STDOUT_FILENO, ReadTerminalWidth());
}

void Stop() {
  Global().Stop();
}

void Print(std::string_view text) {
  Global().Print(text);
}

void ResetCounters() {
  Global().ResetCounters();
}

int OverallDone() {
  return Global().Done();
}

int OverallTotal() {
  return Global().Total();
}

}  // namespace quorvel::progress
