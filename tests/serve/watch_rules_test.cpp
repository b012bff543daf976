#include "serve/watch_rules.h"

#include <sys/inotify.h>

#include <gtest/gtest.h>

namespace quorvel::serve {
namespace {

using std::chrono::milliseconds;

TEST(WatchRulesTest, EventsAreClassified) {
  constexpr auto kIgnore = WatchAction::kIgnore;
  constexpr auto kRebuild = WatchAction::kRebuild;
  constexpr auto kRewatch = WatchAction::kRewatch;
  struct Case {
    WatchEvent event;
    WatchAction action;
  };
  for (const Case& c : std::vector<Case>{
           // Pages, templates and assets that change: a rebuild.
           {{IN_CLOSE_WRITE, "a.md", true, false}, kRebuild},
           {{IN_MODIFY, "a.md", true, false}, kRebuild},
           {{IN_ATTRIB, "a.md", true, false}, kRebuild},
           {{IN_DELETE, "a.md", true, false}, kRebuild},
           {{IN_MOVED_TO, "a.md", true, false}, kRebuild},
           {{IN_DELETE | IN_ISDIR, "old", true, false}, kRebuild},
           // config.yml beside content/, however an editor writes it: it may name other trees.
           {{IN_MODIFY, "config.yml", false, true}, kRewatch},
           {{IN_MOVED_TO, "config.yml", false, true}, kRewatch},
           {{IN_MOVED_FROM, "config.yml", false, true}, kRewatch},
           {{IN_DELETE, "config.yml", false, true}, kRewatch},
           // Anything else beside content/ does not count.
           {{IN_CLOSE_WRITE, "notes.txt", false, false}, kIgnore},
           {{IN_MOVE_SELF, "", false, false}, kIgnore},
           // Events were lost: all is watched anew and rebuilt.
           {{IN_Q_OVERFLOW, "", false, false}, kRewatch},
           // Directories that come, go away or move: the watches below them change.
           {{IN_CREATE | IN_ISDIR, "new", true, false}, kRewatch},
           {{IN_MOVED_TO | IN_ISDIR, "moved", true, false}, kRewatch},
           {{IN_MOVED_FROM | IN_ISDIR, "moved", true, false}, kRewatch},
           {{IN_MOVE_SELF, "", true, false}, kRewatch},
           {{IN_DELETE_SELF, "", true, false}, kRewatch},
           {{IN_CREATE | IN_ISDIR, "assets", false, true}, kRewatch},
           // A watch that went away.
           {{IN_IGNORED, "", true, false}, kIgnore},
           // Editors' scratch files.
           {{IN_CREATE, ".a.md.swp", true, false}, kIgnore},
           {{IN_MODIFY, ".a.md.swx", true, false}, kIgnore},
           {{IN_MOVED_TO, "a.md~", true, false}, kIgnore},
           {{IN_CREATE, "4913", true, false}, kIgnore},
           {{IN_DELETE, "4913", true, false}, kIgnore},
           {{IN_CREATE, ".#a.md", true, false}, kIgnore},
           {{IN_CREATE, "a.swp.md", true, false}, kRebuild},
           {{IN_CREATE | IN_ISDIR, "backup~", true, false}, kRewatch},
       }) {
    EXPECT_EQ(Classify(c.event), c.action) << std::hex << c.event.mask << " " << c.event.name << " "
                                           << c.event.in_tree << " " << c.event.named;
  }
}

TEST(WatchRulesTest, ABurstEndsWhenQuietOrAfterASecond) {
  Burst burst(milliseconds(100));
  Burst::Clock::time_point t0;
  EXPECT_FALSE(burst.Due());
  EXPECT_FALSE(burst.TakeIfOver(t0));
  burst.Add(t0);
  burst.Add(t0 + milliseconds(60));
  EXPECT_EQ(burst.Due(), t0 + milliseconds(160));
  EXPECT_FALSE(burst.TakeIfOver(t0 + milliseconds(159)));
  EXPECT_TRUE(burst.TakeIfOver(t0 + milliseconds(160)));
  EXPECT_FALSE(burst.Due());

  // Changes every 50 ms: cut after a second all the same.
  Burst trickle(milliseconds(100));
  for (int ms = 0; ms < 1000; ms += 50) trickle.Add(t0 + milliseconds(ms));
  EXPECT_EQ(trickle.Due(), t0 + milliseconds(1000));
  EXPECT_TRUE(trickle.TakeIfOver(t0 + milliseconds(1000)));
}

}  // namespace
}  // namespace quorvel::serve
