#include "progress/progress.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "logger/logger.h"

namespace quorvel::progress {
namespace {

TEST(PrefixTest, Format) {
  EXPECT_EQ(PrefixText(0, 0), "  0/  0: ");
  EXPECT_EQ(PrefixText(1, 3), "  1/  3: ");
  // Past three digits a field widens instead of cutting.
  EXPECT_EQ(PrefixText(5, 1234), "  5/1234: ");
  EXPECT_EQ(PrefixText(12345, 12345), "12345/12345: ");
}

TEST(ProgressTest, CountersDriveTheLogPrefixWithoutDisplay) {
  int done = OverallDone(), total = OverallTotal();
  // Set when the process starts, before anything is counted.
  EXPECT_EQ(logger::GetPrefix(), PrefixText(done, total));
  IncrTotal("content dir");
  IncrTotal("content dir");
  IncrTotal("compress");
  IncrDone("content dir");
  DescribeCurrent("content dir", "ignored while the display is off");
  EXPECT_EQ(OverallDone(), done + 1);
  EXPECT_EQ(OverallTotal(), total + 3);
  EXPECT_EQ(logger::GetPrefix(), PrefixText(done + 1, total + 3));
  Stop();  // display off: nothing to stop
}

TEST(ProgressTest, ConcurrentCountingKeepsPrefixInStep) {
  Start();
  int done = OverallDone(), total = OverallTotal();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      std::string category = t % 2 ? "compress" : "image process";
      for (int i = 0; i < 500; ++i) {
        IncrTotal(category);
        DescribeCurrent(category, "file");
        IncrDone(category);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  Stop();
  EXPECT_EQ(OverallDone(), done + 2000);
  EXPECT_EQ(OverallTotal(), total + 2000);
  EXPECT_EQ(logger::GetPrefix(), PrefixText(done + 2000, total + 2000));
  // Counting after Stop still moves the prefix.
  IncrTotal("compress");
  EXPECT_EQ(logger::GetPrefix(), PrefixText(done + 2000, total + 2001));
}

}  // namespace
}  // namespace quorvel::progress
