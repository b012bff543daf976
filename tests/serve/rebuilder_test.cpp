#include "serve/rebuilder.h"

#include <chrono>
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

// A rebuild run by the shell: the script gets the staging directory as $2 ("-out DIR").
RebuildOptions ShellBuild(const TempDir& dir, const std::string& script) {
  std::string out = RealPath(dir / "out");
  return {"/bin/sh", {"sh", "-c", script, "sh"}, out, StagingDirFor(out)};
}

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(milliseconds(10));
  return done();
}

TEST(RebuilderTest, ChangesDuringABuildCauseOneMoreAndTheOutputIsSwappedIn) {
  TempDir dir;
  WriteText(dir / "out/page.html", "old");
  WriteText(dir / "out/kept.txt", "from an earlier run");
  EventHub hub(4);
  Rebuilder rebuilder(ShellBuild(dir,
                                 "echo started >> \"$2/../log\"; sleep 0.3; rm \"$2/page.html\"; "
                                 "echo new > \"$2/page.html\""),
                      hub);
  rebuilder.Start();
  rebuilder.Request();
  ASSERT_TRUE(WaitFor([&] { return Exists(dir / "log"); }));
  for (int i = 0; i < 3; ++i) rebuilder.Request();
  EXPECT_EQ(ReadText(dir / "out/page.html"), "old");  // served as it was during the build
  ASSERT_TRUE(WaitFor([&] { return hub.Generation() == 2; }));
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(hub.Generation(), 2u);
  EXPECT_EQ(ReadText(dir / "log"), "started\nstarted\n");
  EXPECT_EQ(ReadText(dir / "out/page.html"), "new\n");
  EXPECT_EQ(ReadText(dir / "out/kept.txt"), "from an earlier run");
  rebuilder.Stop();
  EXPECT_FALSE(Exists(StagingDirFor(RealPath(dir / "out"))));
}

TEST(RebuilderTest, AFailedBuildKeepsTheOutputAndReportsItsError) {
  TempDir dir;
  WriteText(dir / "out/page.html", "good");
  EventHub hub(4);
  EventHub::Client page;
  ASSERT_TRUE(hub.Join(page, 0));
  Rebuilder rebuilder(
      ShellBuild(dir,
                 "rm \"$2/page.html\"; echo half > \"$2/page.html\"; echo "
                 "'2024/01/02 03:04:05 could not parse template '\\''t/a.html'\\'': bad' >&2;"
                 " exit 2"),
      hub);
  rebuilder.Start();
  rebuilder.Request();
  std::string event = hub.Next(page, milliseconds(10000));
  EXPECT_EQ(event,
            "event: build-error\ndata: {\"file\": \"t/a.html\", \"line\": 0, \"message\": \"could "
            "not parse template 't/a.html': bad\"}\n\n");
  EXPECT_EQ(ReadText(dir / "out/page.html"), "good");
  EXPECT_EQ(hub.Generation(), 0u);
}

}  // namespace
}  // namespace quorvel::serve
