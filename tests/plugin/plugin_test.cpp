/*
 * Tests for the Plugin loader: eight threads calling Get at once share one loaded table and run
 * the entry once. Load failures must name the full path beside the program and the missing entry
 * symbol. The fixture installs a failure handler that throws, so a failure surfaces as an
 * exception the test can catch.
 */
#include "plugin/plugin.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "probe_api.h"

namespace plugin {
namespace {

// Installed as the failure handler, so a load failure turns into a catchable std::runtime_error.
void Throw(const std::string& message) {
  throw std::runtime_error(message);
}

// The failure handler throws instead of ending the test process.
class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override { SetFailureHandler(Throw); }
  // Passes nullptr after each test, so the next test starts without Throw installed.
  void TearDown() override { SetFailureHandler(nullptr); }
};

// Returns the message of the failure Get raises, or "" when Get succeeds. This relies on the Throw
// handler from SetUp.
std::string FailureOf(auto& plugin) {
  try {
    plugin.Get();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST_F(PluginTest, FirstUseFromManyThreadsLoadsOnce) {
  // Being static, probe is reachable from the lambdas below without capturing it.
  static Plugin<ProbeApi> probe("quorvel-test-probe.so", "quorvel_test_probe", "testing");
  std::vector<const ProbeApi*> seen(8);
  std::vector<std::thread> threads;
  for (auto& api : seen) threads.emplace_back([&api] { api = &probe.Get(); });
  for (auto& thread : threads) thread.join();
  for (const ProbeApi* api : seen) EXPECT_EQ(api, seen[0]);
  // The probe plugin counts calls of its entry function, so 1 means only one of the eight threads
  // loaded it.
  EXPECT_EQ(seen[0]->entry_calls(), 1);
}

TEST_F(PluginTest, FailuresNameTheFile) {
  const std::string dir = ExecutableDir();
  Plugin<ProbeApi> missing("quorvel-no-such.so", "quorvel_test_probe", "testing");
  // rfind at position 0 is a prefix check, because the loader's own reason follows the colon.
  EXPECT_EQ(FailureOf(missing).rfind("cannot load plugin " + dir +
                                         "/quorvel-no-such.so (needed "
                                         "for testing, installed beside the program): ",
                                     0),
            0u)
      << FailureOf(missing);
  // This file exists and loads, but it exports no quorvel_test_probe_v2.
  Plugin<ProbeApi> other("quorvel-test-probe.so", "quorvel_test_probe_v2", "testing");
  EXPECT_EQ(FailureOf(other), "cannot load plugin " + dir +
                                  "/quorvel-test-probe.so (needed for testing, installed beside "
                                  "the program): it has no quorvel_test_probe_v2 (a plugin of "
                                  "another version?)");
}

}  // namespace
}  // namespace plugin
