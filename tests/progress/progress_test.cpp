#include "progress/progress.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "logger/logger.h"
#include "progress/bar.h"
#include "progress/tracker.h"

namespace quorvel::progress {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

const std::string kUp = "\x1b[1A\x1b[2K";

// The read end of a pipe that a Tracker draws into; Read collects what has arrived.
class Pipe {
 public:
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
    read_ = fds[0];
    write_ = fds[1];
    fcntl(read_, F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    close(read_);
    close(write_);
  }
  int WriteEnd() const { return write_; }
  const std::string& Read() {
    char buf[4096];
    ssize_t n;
    while ((n = read(read_, buf, sizeof buf)) > 0) text_.append(buf, static_cast<size_t>(n));
    return text_;
  }
  // Waits up to two seconds for what has arrived to satisfy `done`.
  bool WaitFor(const std::function<bool(const std::string&)>& done) {
    for (auto until = steady_clock::now() + milliseconds(2000); steady_clock::now() < until;) {
      if (done(Read())) return true;
      std::this_thread::sleep_for(milliseconds(2));
    }
    return done(Read());
  }

 private:
  int read_, write_;
  std::string text_;
};

// The block drawn last: what follows the last erase sequence.
std::string LastBlock(const std::string& text) {
  size_t at = text.rfind(kUp);
  return at == std::string::npos ? text : text.substr(at + kUp.size());
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(PrefixTest, Format) {
  EXPECT_EQ(PrefixText(0, 0), "  0/  0: ");
  EXPECT_EQ(PrefixText(1, 3), "  1/  3: ");
  // Past three digits a field widens instead of cutting.
  EXPECT_EQ(PrefixText(5, 1234), "  5/1234: ");
  EXPECT_EQ(PrefixText(12345, 12345), "12345/12345: ");
}

TEST(ProgressTest, CountersDriveTheLogPrefixWithoutDisplay) {
  updateLoggerPrefix();
  EXPECT_EQ(logger::GetPrefix(), PrefixText(OverallDone(), OverallTotal()));
  Tracker tracker;
  tracker.IncrTotal("content dir");
  tracker.IncrTotal("content dir");
  tracker.IncrTotal("compress");
  tracker.IncrDone("content dir");
  tracker.DescribeCurrent("content dir", "ignored while the display is off");
  EXPECT_EQ(tracker.Done(), 1);
  EXPECT_EQ(tracker.Total(), 3);
  EXPECT_EQ(logger::GetPrefix(), "  1/  3: ");
  EXPECT_TRUE(tracker.Lines().empty());
  auto before = steady_clock::now();
  tracker.Stop();  // display off: nothing to stop, no pause
  EXPECT_LT(steady_clock::now() - before, milliseconds(100));
}

TEST(ProgressTest, BarsFollowTheCountsInTheOrderCategoriesAppear) {
  Pipe pipe;
  Tracker tracker;
  tracker.Start(pipe.WriteEnd(), 120);
  tracker.IncrTotal("compress");
  tracker.IncrTotal("content dir");
  tracker.IncrTotal("compress");
  tracker.DescribeCurrent("compress", "out/style.css");
  tracker.DescribeCurrent("web request", "not announced: ignored");
  tracker.IncrDone("content dir");
  tracker.IncrDone("content dir");  // never beyond the bar's total
  std::vector<std::string> expected = {BarLine("compress", 0, 2, "out/style.css", 120),
                                       BarLine("content dir", 1, 1, "", 120)};
  EXPECT_EQ(tracker.Lines(), expected);
  EXPECT_EQ(tracker.Done(), 2);  // the overall counters still count every call
  // A finished job clears its category's description while another one still runs.
  tracker.IncrDone("compress");
  EXPECT_EQ(tracker.Lines()[0], BarLine("compress", 1, 2, "", 120));
  // A remote address is shown without its password and without control characters.
  tracker.DescribeCurrent("compress", "http://u:pw@h/a\rb");
  EXPECT_EQ(tracker.Lines()[0], BarLine("compress", 1, 2, "http://u:***@h/a\\rb", 120));
  tracker.Stop();
}

// The redraw thread shows the bars as they change; Stop draws the final state, also what
// changed just before it, and leaves it on the screen: what is written afterwards goes below
// the bars without erasing them.
TEST(ProgressTest, RedrawThreadDrawsUntilStop) {
  Pipe pipe;
  Tracker tracker;
  tracker.Start(pipe.WriteEnd(), 120);
  tracker.IncrTotal("image process");
  tracker.DescribeCurrent("image process", "photos/cat.jpg");
  const std::string running = BarLine("image process", 0, 1, "photos/cat.jpg", 120) + "\n";
  ASSERT_TRUE(pipe.WaitFor([&](const std::string& s) { return Contains(s, running); }))
      << pipe.Read();

  tracker.IncrDone("image process");
  tracker.IncrTotal("compress");
  tracker.IncrDone("compress");
  tracker.Stop();
  const std::string final_block =
      BarLine("image process", 1, 1, "", 120) + "\n" + BarLine("compress", 1, 1, "", 120) + "\n";
  std::string drawn = pipe.Read();
  EXPECT_EQ(LastBlock(drawn), final_block);
  // Each block erased exactly the one before it: the last erase run has one entry per line.
  size_t erase_start = drawn.rfind(running) + running.size();
  EXPECT_EQ(drawn.substr(erase_start, kUp.size()), kUp);

  tracker.IncrTotal("compress");
  tracker.Print("after the bars\n");
  tracker.Stop();  // a second Stop returns at once
  EXPECT_EQ(pipe.Read(), drawn + "after the bars\n");
}

// A log line written while the bars are up first erases them, so that no later redraw
// draws over it; the bars come back below it.
TEST(ProgressTest, LogLinesEraseTheBarsBeforeTheyAreWritten) {
  Pipe bars, log;
  int saved_stderr = dup(STDERR_FILENO);
  dup2(log.WriteEnd(), STDERR_FILENO);
  {
    Tracker tracker;
    tracker.Start(bars.WriteEnd(), 0);
    tracker.IncrTotal("compress");
    const std::string line = BarLine("compress", 0, 1, "", 80) + "\n";
    ASSERT_TRUE(bars.WaitFor([&](const std::string& s) { return s == line; })) << bars.Read();
    logger::E("cannot decode image");
    EXPECT_EQ(bars.Read(), line + kUp);
    EXPECT_TRUE(Contains(log.Read(), "cannot decode image\n"));
    EXPECT_TRUE(bars.WaitFor([&](const std::string& s) { return s == line + kUp + line; }))
        << bars.Read();
    // Other text for standard output (a script's console) goes above the bars the same way.
    tracker.Print("console line\n");
    const std::string with_console = line + kUp + line + kUp + "console line\n" + line;
    EXPECT_TRUE(bars.WaitFor([&](const std::string& s) { return s == with_console; }))
        << bars.Read();
    tracker.Stop();
    // After Stop the bars stay: a log line is written below them.
    logger::E("after the run");
    EXPECT_EQ(bars.Read(), with_console);
  }
  dup2(saved_stderr, STDERR_FILENO);
  close(saved_stderr);
  EXPECT_TRUE(Contains(log.Read(), "after the run\n"));
}

TEST(ProgressTest, ConcurrentCountingKeepsPrefixInStep) {
  Pipe pipe;
  Tracker tracker;
  tracker.Start(pipe.WriteEnd(), 80);
  tracker.IncrTotal("image process");  // fixes the order of the bars
  tracker.IncrTotal("compress");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &tracker] {
      std::string category = t % 2 ? "compress" : "image process";
      for (int i = 0; i < 500; ++i) {
        tracker.IncrTotal(category);
        tracker.DescribeCurrent(category, "file");
        tracker.IncrDone(category);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  tracker.Stop();
  EXPECT_EQ(tracker.Done(), 2000);
  EXPECT_EQ(logger::GetPrefix(), PrefixText(2000, 2002));
  EXPECT_EQ(LastBlock(pipe.Read()), BarLine("image process", 1000, 1001, "", 80) + "\n" +
                                        BarLine("compress", 1000, 1001, "", 80) + "\n");
  // Counting after Stop still moves the prefix.
  tracker.IncrDone("compress");
  EXPECT_EQ(logger::GetPrefix(), PrefixText(2001, 2002));
}

}  // namespace
}  // namespace quorvel::progress
