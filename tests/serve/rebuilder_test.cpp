#include "serve/rebuilder.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "serve/file_server.h"
#include "serve/staging.h"
#include "tests/support/temp_dir.h"

namespace quorvel::serve {
namespace {

using quorvel::testing::Exists;
using quorvel::testing::ReadText;
using quorvel::testing::TempDir;
using quorvel::testing::WriteText;
using std::chrono::milliseconds;

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(milliseconds(10));
  return done();
}

// A rebuild run by the shell: the script gets the staging directory as $2 ("-out DIR").
RebuildOptions ShellBuild(const TempDir& dir, const std::string& script) {
  std::string out = RealPath(dir / "out");
  std::vector<std::string> args = {"sh", "-c", script, "sh"};
  return {"/bin/sh", args, args, out, "out", StagingDirFor(out)};
}

// Starts `rebuilder` and waits for its first build; answers whether that succeeded.
bool StartAndBuild(Rebuilder& rebuilder) {
  std::mutex mutex;
  std::optional<bool> result;
  rebuilder.Start([&](bool ok) {
    std::lock_guard lock(mutex);
    result = ok;
  });
  bool done = WaitFor([&] {
    std::lock_guard lock(mutex);
    return result.has_value();
  });
  EXPECT_TRUE(done) << "no first build";
  std::lock_guard lock(mutex);
  return result.value_or(false);
}

TEST(RebuilderTest, ChangesDuringABuildCauseOneMoreAndTheOutputIsSwappedIn) {
  TempDir dir;
  WriteText(dir / "out/page.html", "old");
  WriteText(dir / "out/kept.txt", "from an earlier run");
  EventHub hub(4);
  // Each build writes its number into the page; every build after the first waits until
  // the test lets it finish (the file go.N appears).
  Rebuilder rebuilder(ShellBuild(dir,
                                 "n=$(($(cat \"$2/../count\" 2>/dev/null || echo 0) + 1)); "
                                 "echo $n > \"$2/../count\"; "
                                 "while [ $n -gt 1 ] && [ ! -e \"$2/../go.$n\" ]; do sleep 0.01; "
                                 "done; rm \"$2/page.html\"; echo $n > \"$2/page.html\""),
                      hub);
  ASSERT_TRUE(StartAndBuild(rebuilder));
  EXPECT_EQ(ReadText(dir / "out/page.html"), "1\n");
  EXPECT_EQ(hub.Generation(), 0u);  // no page was served before the first build
  rebuilder.Request();
  ASSERT_TRUE(WaitFor([&] { return ReadText(dir / "count") == "2\n"; }));
  for (int i = 0; i < 3; ++i) rebuilder.Request();
  EXPECT_EQ(ReadText(dir / "out/page.html"), "1\n");  // served as it was during the build
  WriteText(dir / "go.2", "");
  ASSERT_TRUE(WaitFor([&] { return ReadText(dir / "count") == "3\n"; }));
  EXPECT_EQ(hub.Generation(), 1u);
  EXPECT_EQ(ReadText(dir / "out/page.html"), "2\n");
  WriteText(dir / "go.3", "");
  ASSERT_TRUE(WaitFor([&] { return hub.Generation() == 2; }));
  // Three requests during the second build made one more build, not three: none runs now
  // (a fourth would have counted itself before waiting for go.4).
  rebuilder.Stop();
  EXPECT_EQ(ReadText(dir / "count"), "3\n");
  EXPECT_EQ(ReadText(dir / "out/page.html"), "3\n");
  EXPECT_EQ(ReadText(dir / "out/kept.txt"), "from an earlier run");
  EXPECT_FALSE(Exists(StagingDirFor(RealPath(dir / "out"))));
}

TEST(RebuilderTest, AnOutputDirectoryRemovedWhileServingIsMadeAgain) {
  TempDir dir;
  WriteText(dir / "out/page.html", "old");
  EventHub hub(4);
  Rebuilder rebuilder(ShellBuild(dir, "rm -f \"$2/page.html\"; echo new > \"$2/page.html\""), hub);
  ASSERT_TRUE(StartAndBuild(rebuilder));
  ASSERT_TRUE(RemoveTree(dir / "out"));
  rebuilder.Request();
  ASSERT_TRUE(WaitFor([&] { return hub.Generation() == 1; }));
  EXPECT_EQ(ReadText(dir / "out/page.html"), "new\n");
}

TEST(RebuilderTest, AFailedBuildKeepsTheOutputAndReportsItsError) {
  TempDir dir;
  WriteText(dir / "out/page.html", "good");
  EventHub hub(4);
  EventHub::Client page;
  ASSERT_TRUE(hub.Join(page, 0));
  // The build reports its error on the report descriptor; what it writes on standard error
  // is only shown.
  Rebuilder rebuilder(ShellBuild(dir,
                                 "rm \"$2/page.html\"; echo half > \"$2/page.html\"; "
                                 "echo 'ERRO looks like an error' >&2; printf "
                                 "'error\\tbad in %s/x\\tt/a.html\\t3\\t7\\tparser\\n' \"$2\" >&3; "
                                 "exit 2"),
                      hub);
  // The first build fails as a rebuild does: the pages show its error.
  EXPECT_FALSE(StartAndBuild(rebuilder));
  std::string event = hub.Next(page, milliseconds(10000));
  EXPECT_EQ(event,
            "event: build-error\ndata: {\"column\": 7, \"file\": \"t/a.html\", \"line\": 3, "
            "\"message\": \"bad in out/x\", \"sender\": \"parser\"}\n\n");
  EXPECT_EQ(ReadText(dir / "out/page.html"), "good");
  EXPECT_EQ(hub.Generation(), 0u);
}

}  // namespace
}  // namespace quorvel::serve
