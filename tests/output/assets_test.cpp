/*
 * Tests the asset step in a throwaway directory. ProcessAssets copies the configured source into
 * the output, CompressAssets hands the copy to the compression queue, and fixAssetsPath rewrites
 * asset links in a page relative to the page's directory. The fixture points a shared GlobalConfig
 * at a project and an output directory inside a fresh TempDir, with action "copy" from "assets" to
 * "static", and clears it afterwards so no test sees another's settings. Tests that need job
 * workers or a changed identity make their checks inside an EXPECT_EXIT child process.
 */
#include "output/assets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "config/global_config.h"
#include "jobm/jobm.h"
#include "logger/logger.h"
#include "tests/support/status_text.h"
#include "tests/support/temp_dir.h"

namespace quorvel::output {
namespace {

// The configuration of the run the tests stand for.
config::GlobalConfig site_config;

using testing::Exists;
using testing::LinkTarget;
using testing::Mode;
using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

class AssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_config = {};
    site_config.Directories.Input = dir_ / "project";
    site_config.Directories.Output = dir_ / "out";
    site_config.Assets.Action = "copy";
    site_config.Assets.FromPath = "assets";
    site_config.Assets.ToPath = "static";
    mkdir((dir_ / "out").c_str(), 0755);
    // umask returns the previous mask, which TearDown puts back, so a test that changes the umask
    // leaves the process as it found it.
    old_umask_ = umask(022);
  }
  void TearDown() override {
    umask(old_umask_);
    site_config = {};
  }

  TempDir dir_;
  mode_t old_umask_;
};

// A nested tree with a symbolic link and unusual permissions, copied over an older copy:
// files are overwritten, files no longer in the source stay, links keep their target text,
// permission bits follow the source whatever the umask.
TEST_F(AssetsTest, CopyMergesTreeWithLinksAndPermissions) {
  WriteText(dir_ / "project/assets/css/site.css", "body{}");
  WriteText(dir_ / "project/assets/js/deep/app.js", "run()", 0700);
  WriteText(dir_ / "project/assets/secret.txt", "s", 0600);
  symlink("css/site.css", (dir_ / "project/assets/main.css").c_str());
  symlink("../nowhere", (dir_ / "project/assets/dangling").c_str());
  chmod((dir_ / "project/assets/js/deep").c_str(), 0750);
  // The older copy is longer and has mode 0666, so the expectations below show that the file is
  // truncated to the new bytes and takes the source's 0644.
  WriteText(dir_ / "out/static/css/site.css", "old content that is longer", 0666);
  WriteText(dir_ / "out/static/old.css", "from an earlier run");
  // A plain file stands where the source has a link; the expectation on main.css shows it is
  // replaced by the link itself.
  WriteText(dir_ / "out/static/main.css", "a file where the link goes");
  // Under umask 077 the expected 0644 and 0750 would lose their group and other bits if modes came
  // from file creation, so passing shows they are set from the source.
  umask(077);

  ASSERT_TRUE(ProcessAssets(site_config).ok());

  const std::string to = dir_ / "out/static";
  EXPECT_EQ(ReadText(to + "/css/site.css"), "body{}");
  EXPECT_EQ(Mode(to + "/css/site.css"), 0644u);
  EXPECT_EQ(ReadText(to + "/js/deep/app.js"), "run()");
  EXPECT_EQ(Mode(to + "/js/deep/app.js"), 0700u);
  EXPECT_EQ(Mode(to + "/js/deep"), 0750u);
  EXPECT_EQ(Mode(to + "/secret.txt"), 0600u);
  // old.css has no source, and it survives because the copy merges into the target instead of
  // clearing it.
  EXPECT_EQ(ReadText(to + "/old.css"), "from an earlier run");
  EXPECT_EQ(LinkTarget(to + "/main.css"), "css/site.css");
  // The dangling link is still copied as a link holding its text, even though nothing exists at
  // its target.
  EXPECT_EQ(LinkTarget(to + "/dangling"), "../nowhere");
}

// Dot files at any depth stay out; .well-known is copied with all it holds, and .htaccess
// files are copied.
TEST_F(AssetsTest, HiddenNamesAreNotCopied) {
  WriteText(dir_ / "project/assets/.git/config", "[core]");
  WriteText(dir_ / "project/assets/.env", "KEY=secret");
  WriteText(dir_ / "project/assets/css/.DS_Store", "x");
  WriteText(dir_ / "project/assets/css/site.css", "body{}");
  WriteText(dir_ / "project/assets/.htaccess", "Options -Indexes");
  // This .htaccess is not copied, because the whole .git directory is skipped, as the check on
  // .git below shows.
  WriteText(dir_ / "project/assets/.git/.htaccess", "inside .git");
  WriteText(dir_ / "project/assets/.well-known/security.txt", "Contact: x");
  // Names below .well-known are copied even when they are hidden: the exception covers everything
  // it holds.
  WriteText(dir_ / "project/assets/.well-known/.hidden/key", "k");

  ASSERT_TRUE(ProcessAssets(site_config).ok());

  const std::string to = dir_ / "out/static";
  EXPECT_FALSE(Exists(to + "/.git"));
  EXPECT_FALSE(Exists(to + "/.env"));
  EXPECT_FALSE(Exists(to + "/css/.DS_Store"));
  EXPECT_EQ(ReadText(to + "/css/site.css"), "body{}");
  EXPECT_EQ(ReadText(to + "/.htaccess"), "Options -Indexes");
  EXPECT_EQ(ReadText(to + "/.well-known/security.txt"), "Contact: x");
  EXPECT_EQ(ReadText(to + "/.well-known/.hidden/key"), "k");
}

TEST_F(AssetsTest, ConfiguredPathsAreRelativeToProjectAndOutputUnlessAbsolute) {
  WriteText(dir_ / "project/logo.svg", "<svg/>");
  // A relative FromPath is joined to Directories.Input, so dir_/project/logo.svg is copied, while
  // the absolute ToPath is used as it stands and its missing directories are made.
  site_config.Assets.FromPath = "logo.svg";  // a single file
  site_config.Assets.ToPath = dir_ / "elsewhere/img/logo.svg";
  ASSERT_TRUE(ProcessAssets(site_config).ok());
  EXPECT_EQ(ReadText(dir_ / "elsewhere/img/logo.svg"), "<svg/>");

  // The configured source is followed when it is itself a link.
  WriteText(dir_ / "shared/a.css", "a");
  symlink((dir_ / "shared").c_str(), (dir_ / "project/linked").c_str());
  site_config.Assets.FromPath = "linked";
  // An empty ToPath means the output directory itself, so linked/a.css lands at out/a.css.
  site_config.Assets.ToPath = "";
  ASSERT_TRUE(ProcessAssets(site_config).ok());
  EXPECT_EQ(ReadText(dir_ / "out/a.css"), "a");
}

TEST_F(AssetsTest, OtherActionsDoNothing) {
  WriteText(dir_ / "project/assets/a.css", "a");
  site_config.Assets.Compress = true;
  // Only the exact action "copy" does anything: an empty action, "Copy" and "move" each copy
  // nothing and print nothing, even with Assets.Compress on.
  for (const char* action : {"", "Copy", "move"}) {
    site_config.Assets.Action = action;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(ProcessAssets(site_config).ok());
    EXPECT_TRUE(CompressAssets(site_config).ok());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << action;
  }
  EXPECT_FALSE(Exists(dir_ / "out/static"));
}

TEST_F(AssetsTest, FailedCopyIsAnswered) {
  const std::string from = dir_ / "project/assets";
  const std::string to = dir_ / "out/static";
  const std::string copying = "could not copy assets from '" + from + "' to '" + to + "'";
  // The error wraps the underlying error in parentheses. First there is no source; then a file
  // stands where the target directory must be made.
  EXPECT_EQ(testing::ErrorOf(ProcessAssets(site_config)),
            copying + " (Error: stat " + from + ": no such file or directory)");
  WriteText(from + "/a.css", "a");
  WriteText(to, "a file in the way");
  EXPECT_EQ(testing::ErrorOf(ProcessAssets(site_config)),
            copying + " (Error: mkdir " + to + ": file exists)");
}

// A second run over a copy of read-only assets replaces them (as an ordinary user, since
// root may write anywhere).
TEST_F(AssetsTest, ReadOnlyAssetsCanBeCopiedAgain) {
  testing::ForkDeathTests();
  WriteText(dir_ / "project/assets/ro/a.css", "new", 0444);
  chmod((dir_ / "project/assets/ro").c_str(), 0555);
  WriteText(dir_ / "out/static/ro/a.css", "old", 0444);
  chmod((dir_ / "out/static/ro").c_str(), 0555);
  // The old copy is read-only and owned by user and group 65534, so the child, once it has dropped
  // its privileges, has to replace files in a 0555 directory.
  chown((dir_ / "out/static").c_str(), 65534, 65534);
  chown((dir_ / "out/static/ro").c_str(), 65534, 65534);
  chown((dir_ / "out/static/ro/a.css").c_str(), 65534, 65534);
  // The block runs in a child process, so dropping privileges there leaves the other tests
  // untouched; "content new" in stderr shows that the read-only file was replaced.
  EXPECT_EXIT(
      {
        testing::DropPrivileges();
        if (!ProcessAssets(site_config)) std::fprintf(stderr, "copy failed\n");
        std::fprintf(stderr, "content %s\n", ReadText(dir_ / "out/static/ro/a.css").c_str());
        logger::EndProcess(0);
      },
      ::testing::ExitedWithCode(0), "content new");
}

TEST_F(AssetsTest, CompressQueuesCompanionsOfCopiedFiles) {
  testing::UseWorkersInDeathTests();
  WriteText(dir_ / "project/assets/css/a.css", "a{}");
  WriteText(dir_ / "project/assets/b.txt", "b");
  site_config.Assets.Compress = true;
  site_config.Compress.GZIP = true;
  // Only .css is configured, so a.css gets a .gz companion and b.txt none; Wait blocks until the
  // queued job is done, and the expected stderr also holds the log line naming out/static.
  site_config.Compress.Extensions = {{".css", "text/css"}};
  EXPECT_EXIT(
      {
        if (!ProcessAssets(site_config) || !CompressAssets(site_config)) logger::EndProcess(1);
        jobm::Wait();
        bool ok = Exists(dir_ / "out/static/css/a.css.gz") && !Exists(dir_ / "out/static/b.txt.gz");
        dir_.Remove();
        std::fprintf(stderr, ok ? "compressed\n" : "not compressed\n");
        logger::EndProcess(0);
      },
      ::testing::ExitedWithCode(0),
      "compressing configured files in: .*/out/static\n.*compressed\n");
}

// find is a regular expression, replace is expanded per match with $1 or ${name} groups, and
// to_path is the asset directory below the output root.
struct FixCase {
  std::string nav_path;  // the page's directory below the output root
  std::string find;
  std::string to_path;
  std::string replace;
  std::string page;
  std::string expected;
};

TEST_F(AssetsTest, FixAssetsPathMakesLinksRelativeAtEveryDepth) {
  // As the expectations show, each match becomes the path from the page's directory to ToPath plus
  // a slash, then the expanded replace text and a slash if it is not empty. For "a/b" with "$1",
  // "/static/img/" becomes "../../" + "assets/" + "img/". An absolute ToPath is still taken below
  // the output root, $9 with no such group expands to nothing, and an empty find leaves the page
  // as it is.
  const FixCase cases[] = {
      {"", "__ASSETS__/", "assets", "", "<a href=\"__ASSETS__/x.css\">",
       "<a href=\"assets/x.css\">"},
      {"de", "__ASSETS__/", "assets", "", "__ASSETS__/a __ASSETS__/b", "../assets/a ../assets/b"},
      {"a/b/c", "__ASSETS__/", "./assets/", "", "__ASSETS__/x", "../../../assets/x"},
      {"a/b", "/static/([a-z]+)/", "assets", "$1", "/static/img/x.png", "../../assets/img/x.png"},
      {"a", "(?P<kind>css|js)://", "assets", "${kind}$9", "js://app.js", "../assets/js/app.js"},
      {"a/b", "@@", "/abs/assets", "", "@@x", "../../abs/assets/x"},
      {"", "@@", "", "", "@@x", "./x"},  // not "//x", a link to another host
      {"a", "", "assets", "", "__ASSETS__/x", "__ASSETS__/x"},
  };
  for (const FixCase& c : cases) {
    tree::TreeNode node;
    node.Run().OutputDir = site_config.Directories.Output;
    // The page's depth below Run().OutputDir sets how many "../" steps the link gets.
    node.OutputPath = site_config.Directories.Output + (c.nav_path.empty() ? "" : "/" + c.nav_path);
    site_config.Assets.FixTemplate = {c.find, c.replace};
    site_config.Assets.ToPath = c.to_path;
    const auto fixed = fixAssetsPath(site_config.Assets, node, c.page);
    ASSERT_TRUE(fixed.ok()) << fixed.error().message;
    EXPECT_EQ(fixed.value(), c.expected) << c.nav_path << " " << c.find;
  }
}

TEST_F(AssetsTest, InvalidFindIsAnswered) {
  site_config.Assets.FixTemplate.Find = "(unclosed";
  tree::TreeNode node;
  node.OutputPath = site_config.Directories.Output;
  // A find that does not compile makes the call return an error naming the pattern, instead of
  // returning the page.
  const auto fixed = fixAssetsPath(site_config.Assets, node, "x");
  ASSERT_FALSE(fixed.ok());
  EXPECT_TRUE(
      fixed.error().message.starts_with("could not compile regexp '(unclosed' for assets path "
                                        "(Error: error parsing regexp: missing )"))
      << fixed.error().message;
}

}  // namespace
}  // namespace quorvel::output
