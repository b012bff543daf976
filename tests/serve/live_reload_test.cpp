#include "serve/live_reload.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace quorvel::serve {
namespace {

using std::chrono::milliseconds;

TEST(EventHubTest, EveryPageHearsOfWhatHappenedSinceItWasServed) {
  EventHub hub(2);
  EventHub::Client early;
  ASSERT_TRUE(hub.Join(early, 0));
  EXPECT_EQ(hub.Next(early, milliseconds(1)), ": keep-alive\n\n");

  hub.PublishError({"bad <tag> \"x\"\n", "t.html", 4, 2, "parser"});
  EXPECT_EQ(hub.Next(early, milliseconds(1)),
            "event: build-error\ndata: {\"column\": 2, \"file\": \"t.html\", \"line\": 4, "
            "\"message\": \"bad <tag> \\\"x\\\"\\n\", \"sender\": \"parser\"}\n\n");
  // A page opened while the build is broken is shown the error at once.
  EventHub::Client late;
  ASSERT_TRUE(hub.Join(late, 0));
  EXPECT_TRUE(hub.Next(late, milliseconds(1)).starts_with("event: build-error\n"));
  EventHub::Client full;
  EXPECT_FALSE(hub.Join(full, 0));

  // A reload wakes a waiting page; the error it replaces is not sent any more.
  std::thread publisher([&] {
    std::this_thread::sleep_for(milliseconds(20));
    hub.PublishReload();
  });
  EXPECT_EQ(hub.Next(early, milliseconds(5000)), "event: reload\ndata: 1\n\n");
  publisher.join();
  EXPECT_EQ(hub.Next(early, milliseconds(1)), ": keep-alive\n\n");
  hub.Leave();

  // A page served before the last build reloads as soon as it connects.
  EventHub::Client stale;
  ASSERT_TRUE(hub.Join(stale, 0));
  EXPECT_EQ(hub.Next(stale, milliseconds(1)), "event: reload\ndata: 1\n\n");
  hub.Stop();
  EXPECT_EQ(hub.Next(stale, milliseconds(5000)), "");
}

TEST(EventHubTest, PagesShowTheBrokenLinksOfTheLastGoodBuild) {
  EventHub hub(4);
  hub.PublishBuild({{"out/a.html", "b.html#x", "no id \"x\""}}, /*reload=*/false);
  EventHub::Client page;
  ASSERT_TRUE(hub.Join(page, 0));
  EXPECT_EQ(hub.Next(page, milliseconds(1)),
            "event: build-warnings\ndata: {\"warnings\": [{\"link\": \"b.html#x\", \"page\": "
            "\"out/a.html\", \"reason\": \"no id \\\"x\\\"\"}]}\n\n");
  EXPECT_EQ(hub.Next(page, milliseconds(1)), ": keep-alive\n\n");
  // A failed build shows its error instead; a good one without broken links shows nothing.
  hub.PublishError({"bad", "", 0, 0, ""});
  EventHub::Client broken;
  ASSERT_TRUE(hub.Join(broken, 0));
  EXPECT_TRUE(hub.Next(broken, milliseconds(1)).starts_with("event: build-error\n"));
  EXPECT_EQ(hub.Next(broken, milliseconds(1)), ": keep-alive\n\n");
  hub.PublishBuild({}, /*reload=*/true);
  EventHub::Client fixed;
  ASSERT_TRUE(hub.Join(fixed, 1));
  EXPECT_EQ(hub.Next(fixed, milliseconds(1)), ": keep-alive\n\n");
}

}  // namespace
}  // namespace quorvel::serve
