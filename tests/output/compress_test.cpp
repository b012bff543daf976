/*
 * Tests the compression step. GzipEncode and BrotliEncode must make streams that the system gzip
 * and brotli tools decode. CompressFile writes .gz and .br companions for a file whose extension
 * is configured, taking the content from memory when given and from the file otherwise, and keeps
 * good companions from earlier runs. ForEachFileBelow and compressFilesInDir walk a directory, and
 * handleCompression queues work on jobm that is done once jobm::Wait returns. The fixture turns
 * both encoders on for .html and .gz under umask 022, which TearDown restores, and the failure
 * tests check the exact error line of each failing step.
 */
#include "output/compress.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>

#include <fmt/format.h>
#include <fmt/printf.h>
#include <gtest/gtest.h>
#include <re2/re2.h>

#include "config/global_config.h"
#include "jobm/jobm.h"
#include "logger/logger.h"
#include "output/encoders.h"
#include "tests/support/status_text.h"
#include "tests/support/temp_dir.h"

namespace quorvel::output {
namespace {

// The configuration of the run the tests stand for.
config::GlobalConfig site_config;

using testing::Exists;
using testing::Mode;
using testing::ReadText;
using testing::SetMTime;
using testing::TempDir;
using testing::WriteText;

// Decompresses `file` with the system's command-line tool (gzip or brotli).
std::string SystemDecode(const std::string& tool, const std::string& file) {
  const std::string out = file + ".decoded";
  // -dc writes the decompressed bytes to standard output, which goes to a file beside the input;
  // that file is read and removed, so a later call on the same path starts afresh.
  const std::string command = tool + " -dc '" + file + "' > '" + out + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::string text = ReadText(out);
  unlink(out.c_str());
  return text;
}

std::string Incompressible(size_t size) {
  // The fixed seed gives the same bytes on every run. Random bytes barely compress, so companions
  // come out about as large as the input, enough to pass the 16384-byte limit below or to outgrow
  // a new companion.
  std::mt19937 random(7);
  std::string text(size, '\0');
  for (char& c : text) c = static_cast<char>(random());
  return text;
}

class CompressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_config.Compress = {};
    site_config.Compress.Brotli = true;
    site_config.Compress.GZIP = true;
    site_config.Compress.Extensions = {{".html", "text/html"}, {".gz", "application/gzip"}};
    old_umask_ = umask(022);
  }
  void TearDown() override { umask(old_umask_); }

  TempDir dir_;
  mode_t old_umask_;
};

TEST_F(CompressTest, EncodersRoundTripThroughTheSystemDecoders) {
  // These are an empty input, a highly repetitive page and 300000 random bytes, which should cover
  // the encoders' edge cases.
  const std::string cases[] = {"", "<html>\n" + std::string(5000, 'x') + "</html>\n",
                               Incompressible(300000)};
  for (const std::string& data : cases) {
    auto gz = GzipEncode(data);
    auto br = BrotliEncode(data);
    ASSERT_TRUE(gz && br);
    WriteText(dir_ / "f.gz", gz.value());
    WriteText(dir_ / "f.br", br.value());
    EXPECT_EQ(SystemDecode("gzip", dir_ / "f.gz"), data) << "size " << data.size();
    EXPECT_EQ(SystemDecode("brotli", dir_ / "f.br"), data) << "size " << data.size();
  }
}

TEST_F(CompressTest, GzipHeaderHasNoNameZeroTimeMaximumCompressionUnknownSystem) {
  auto gz = GzipEncode("hello");
  ASSERT_TRUE(gz);
  // ID1 ID2 CM=deflate FLG=0 | MTIME 0 | XFL 2 | OS 255
  const std::string header("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);
  EXPECT_EQ(gz.value().substr(0, 10), header);
}

TEST_F(CompressTest, ExtensionIsTakenFromTheLastPathElement) {
  // Only the last path element counts: "a.d/readme" has none, a name that starts with a dot is its
  // own extension, and a trailing dot gives ".".
  const std::pair<const char*, const char*> cases[] = {
      {"a/b.tar.gz", ".gz"},         {"a.d/readme", ""},     {"index.html", ".html"},
      {"/x/.htaccess", ".htaccess"}, {"dir/trailing.", "."}, {"plain", ""}};
  for (const auto& [name, extension] : cases) EXPECT_EQ(CompressExtension(name), extension) << name;
}

// The job writes companions that decode to the source, from memory and from disk, with mode
// 0666 before the umask, truncating what an earlier run left.
TEST_F(CompressTest, CompanionsDecodeToTheSource) {
  const std::string page = dir_ / "sub/index.html";
  const std::string text = "<p>" + std::string(10000, 'a') + "</p>";
  WriteText(page, "stale file content that differs");
  // Stale companions of 100000 random bytes are longer than the new ones, so decoding correctly
  // shows that the new companions truncate them.
  WriteText(page + ".gz", Incompressible(100000));  // longer than the new companion
  WriteText(page + ".br", Incompressible(100000));
  EXPECT_TRUE(CompressFile(site_config.Compress, page, text).ok());
  EXPECT_EQ(SystemDecode("gzip", page + ".gz"), text);
  EXPECT_EQ(SystemDecode("brotli", page + ".br"), text);
  EXPECT_EQ(Mode(page + ".gz"), 0644u);

  const std::string archive = dir_ / "b.tar.gz";
  WriteText(archive, Incompressible(2000));
  // With umask 0 the companion keeps the full 0666, which shows that it is created with mode 0666
  // before the umask.
  umask(0);
  EXPECT_TRUE(CompressFile(site_config.Compress, archive, std::nullopt).ok());
  EXPECT_EQ(SystemDecode("gzip", archive + ".gz"), ReadText(archive));
  EXPECT_EQ(SystemDecode("brotli", archive + ".br"), ReadText(archive));
  EXPECT_EQ(Mode(archive + ".br"), 0666u);
}

// A companion from an earlier run stays, with its time, when it is complete, made from the
// file's present bytes and not older than the file; otherwise it is made again.
TEST_F(CompressTest, CompanionsOfUnchangedFilesStay) {
  const std::string text = "<p>" + std::string(3000, 'a') + "</p>";
  constexpr time_t kFileTime = 1'600'000'000;
  // A kept companion keeps exactly the time set below, in nanoseconds, while a companion that is
  // made again gets the time of its writing, so comparing with kKeptNs tells which happened.
  constexpr long long kKeptNs = (kFileTime + 10) * 1'000'000'000LL;
  struct Case {
    const char* name;
    std::function<void(const std::string& companion)> spoil;  // null: left as made
    bool kept;
  };
  const Case cases[] = {
      {"unchanged", nullptr, true},
      {"cut short", [](const std::string& c) { truncate(c.c_str(), 20); }, false},
      {"bytes after the stream", [](const std::string& c) { WriteText(c, ReadText(c) + "x"); },
       false},
      {"older than its file", [&](const std::string& c) { SetMTime(c, kFileTime - 10); }, false},
      {"of other bytes",
       [](const std::string& c) {
         // The other bytes form a valid stream, so only comparing against the file's present
         // content can tell that this companion is stale.
         auto other =
             c.ends_with(".br") ? BrotliEncode("<p>other</p>") : GzipEncode("<p>other</p>");
         WriteText(c, other.value());
       },
       false},
      {"a link to a good one",
       [](const std::string& c) {
         // Even a link to a good companion is made again, and the check below shows that a regular
         // file takes the link's place.
         rename(c.c_str(), (c + ".good").c_str());
         symlink((c + ".good").c_str(), c.c_str());
       },
       false},
  };
  for (const Case& c : cases) {
    // Both paths, with the page passed in memory and read from disk, must judge the earlier
    // companions alike.
    for (bool from_memory : {true, false}) {
      const std::string page = dir_ / (std::string(c.name) + ".html");
      WriteText(page, text);
      EXPECT_TRUE(CompressFile(site_config.Compress, page, text).ok());
      for (const char* suffix : {".br", ".gz"}) {
        // The companions are set 10 seconds newer than the page, and the page is set to kFileTime
        // after that, so only the spoiled cases are out of date.
        SetMTime(page + suffix, kFileTime + 10);
        if (c.spoil) c.spoil(page + suffix);
      }
      SetMTime(page, kFileTime);
      EXPECT_TRUE(CompressFile(site_config.Compress, page,
                               from_memory ? std::optional<std::string>(text) : std::nullopt)
                      .ok());
      const std::string what =
          std::string(c.name) + (from_memory ? ", from memory" : ", from disk");
      EXPECT_EQ(SystemDecode("brotli", page + ".br"), text) << what;
      EXPECT_EQ(SystemDecode("gzip", page + ".gz"), text) << what;
      for (const char* suffix : {".br", ".gz"}) {
        EXPECT_EQ(testing::MTimeNs(page + suffix) == kKeptNs, c.kept) << what << suffix;
        EXPECT_EQ(testing::LinkTarget(page + suffix), "<no link>") << what << suffix;
      }
    }
  }
}

TEST_F(CompressTest, OnlyConfiguredExtensionsAndSwitchesGetCompanions) {
  site_config.Compress.Brotli = false;
  // "css" has no dot, so it never matches the ".css" that CompressExtension returns. Matching is
  // case-sensitive, so INDEX.HTML is left out, and the ".html" in a directory name does not count.
  site_config.Compress.Extensions = {{".html", "text/html"}, {"css", "text/css"}};
  const char* files[] = {"index.html", "style.css", "INDEX.HTML", "a.html.d/readme"};
  for (const char* name : files) {
    WriteText(dir_ / name, "x");
    EXPECT_TRUE(CompressFile(site_config.Compress, dir_ / name, std::nullopt).ok());
  }
  EXPECT_TRUE(Exists(dir_ / "index.html.gz"));
  EXPECT_FALSE(Exists(dir_ / "index.html.br"));
  EXPECT_FALSE(Exists(dir_ / "style.css.gz"));
  EXPECT_FALSE(Exists(dir_ / "INDEX.HTML.gz"));
  EXPECT_FALSE(Exists(dir_ / "a.html.d/readme.gz"));
}

TEST_F(CompressTest, EmptyPageGetsValidEmptyStreams) {
  // No file exists at empty.html: content passed in memory needs no source on disk, and empty
  // input still gives streams that decode to nothing.
  EXPECT_TRUE(CompressFile(site_config.Compress, dir_ / "empty.html", std::string()).ok());
  EXPECT_EQ(SystemDecode("gzip", dir_ / "empty.html.gz"), "");
  EXPECT_EQ(SystemDecode("brotli", dir_ / "empty.html.br"), "");
}

TEST_F(CompressTest, WalkIsDepthFirstInByteOrder) {
  for (const char* name :
       {"b.css", "a/z.js", "a/b/c.html", "B.txt", "a.txt", "a/a.txt", "\xc3\xa9.txt"})
    WriteText(dir_ / name, "x");
  std::vector<std::string> seen;
  EXPECT_TRUE(
      ForEachFileBelow(dir_.path(), [&](const std::string& file) { seen.push_back(file); }).ok());
  // Entries are sorted by name before the full path is built, so the directory "a" comes before
  // "a.txt" and its contents are walked first. Uppercase "B" sorts before lowercase, and the byte
  // 0xC3 sorts last.
  const std::vector<std::string> expected = {
      dir_ / "B.txt", dir_ / "a/a.txt", dir_ / "a/b/c.html",  dir_ / "a/z.js",
      dir_ / "a.txt", dir_ / "b.css",   dir_ / "\xc3\xa9.txt"};
  EXPECT_EQ(seen, expected);
}

// Through the process's job queue: every file below the directory is handed over and its
// companions exist once Wait has returned; a page's content is compressed from memory.
TEST_F(CompressTest, QueuedCompressionIsDoneWhenWaitReturns) {
  testing::UseWorkersInDeathTests();
  for (const char* name : {"a.html", "x/b.html", "x/y/c.html", "x/y/d.css"})
    WriteText(dir_ / name, name);
  EXPECT_EXIT(
      {
        if (!compressFilesInDir(site_config.Compress, dir_.path())) logger::EndProcess(1);
        handleCompression(site_config.Compress, dir_ / "page.html", std::string("in memory"));
        jobm::Wait();
        bool ok = SystemDecode("gzip", dir_ / "x/y/c.html.gz") == "x/y/c.html" &&
                  SystemDecode("brotli", dir_ / "a.html.br") == "a.html" &&
                  SystemDecode("brotli", dir_ / "page.html.br") == "in memory" &&
                  Exists(dir_ / "x/b.html.gz") && !Exists(dir_ / "x/y/d.css.gz");
        dir_.Remove();
        std::fprintf(stderr, ok ? "companions complete\n" : "companions missing\n");
        logger::EndProcess(0);
      },
      ::testing::ExitedWithCode(0), "companions complete");
}

// A file size limit, for the time of one call, stands in for a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // With SIGXFSZ ignored, a write beyond the limit fails with "file too large" instead of ending
    // the process. Only the soft limit changes; the hard limit stays as it was.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // Restoring the old limit before the signal disposition means no later write can run under the
    // limit with the default action.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, SIG_DFL);
  }

 private:
  rlimit old_{};
};

// Every failure of the job is answered with the line it ends the run with, naming the file.
// A directory in the way stands in for an unwritable companion.
TEST_F(CompressTest, FailuresAreAnswered) {
  // The setups are a full disk while writing the .br or the .gz companion, a directory where the
  // .br companion goes, a directory as the source, and no source at all.
  enum Setup { kFullBr, kFullGz, kDirBr, kSourceIsDir, kNoSource };
  struct Case {
    Setup setup;
    bool in_memory;
    std::string message;  // a pattern, with the page's path for %s
  };
  const Case cases[] = {
      {kFullBr, true,
       "could not write brotli content for '%s' \\(Error: write .*: file too large\\)"},
      {kFullBr, false, "could not write brotli file for '%s' \\(Error: write "},
      {kFullGz, true, "could not write gziped content for '%s' \\(Error: write "},
      {kFullGz, false, "could not gzip file '%s' \\(Error: write "},
      {kDirBr, false, "could not create file '%s.br' \\(Error: open .*: is a directory\\)"},
      {kNoSource, false,
       "could not open file '%s' \\(Error: open .*: no such file or directory\\)"},
      {kSourceIsDir, false,
       "could not write brotli file for '%s' \\(Error: read .*: is a directory\\)"},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string page = dir_ / fmt::format("p{}.html", index++);
    if (c.setup == kSourceIsDir) {
      mkdir(page.c_str(), 0755);
    } else if (c.setup != kNoSource) {
      WriteText(page, Incompressible(100000));
    }
    if (c.setup == kDirBr) mkdir((page + ".br").c_str(), 0755);
    std::optional<std::string> content;
    if (c.in_memory) content = Incompressible(100000);
    // For the gzip cases only the .gz companion is written.
    site_config.Compress.Brotli = c.setup != kFullGz;
    const bool full = c.setup == kFullBr || c.setup == kFullGz;
    const auto done = [&] {
      // The limit holds only for this call, so the 100000-byte setup writes above succeed, and it
      // is lifted before the assertions run.
      std::optional<FileSizeLimit> limit;
      if (full) limit.emplace(16384);
      return CompressFile(site_config.Compress, page, content);
    }();
    ASSERT_FALSE(done.ok()) << page;
    EXPECT_TRUE(RE2::PartialMatch(done.error().message, "^" + fmt::sprintf(c.message, page)))
        << done.error().message;
  }
  // Walking a directory that does not exist fails with an error that names it.
  const auto walked = compressFilesInDir(site_config.Compress, dir_ / "nothing");
  ASSERT_FALSE(walked.ok());
  EXPECT_TRUE(walked.error().message.starts_with("could not read dir '" + (dir_ / "nothing") +
                                                 "' (Error: open "))
      << walked.error().message;
}

// A failed job ends the run at once from its worker: ERROR, status 1.
TEST_F(CompressTest, FailedJobEndsTheRun) {
  testing::UseWorkersInDeathTests();
  WriteText(dir_ / "p.html", "text");
  mkdir((dir_ / "p.html.br").c_str(), 0755);
  // The job fails inside its worker, which ends the process with status 1 and an ERRO line before
  // EndProcess(0) is reached.
  EXPECT_EXIT(
      {
        handleCompression(site_config.Compress, dir_ / "p.html", std::nullopt);
        jobm::Wait();
        logger::EndProcess(0);
      },
      ::testing::ExitedWithCode(1),
      "ERRO .*could not create file '.*/p.html.br' \\(Error: open .*: is a directory\\)");
}

// A companion in a directory the process may not write to (root may write anywhere, so the
// child process drops its privileges).
TEST_F(CompressTest, ReadOnlyDirectoryIsAnswered) {
  testing::ForkDeathTests();
  WriteText(dir_ / "ro/p.html", "text");
  // The child drops its privileges, so the 0555 directory stops it from creating the companion.
  // The .br companion is tried first, so the error names it.
  chmod((dir_ / "ro").c_str(), 0555);
  EXPECT_EXIT(
      {
        testing::DropPrivileges();
        const auto done = CompressFile(site_config.Compress, dir_ / "ro/p.html", std::nullopt);
        std::fprintf(stderr, "%s\n", testing::ErrorOf(done).value_or("no error").c_str());
        logger::EndProcess(0);
      },
      ::testing::ExitedWithCode(0),
      "could not create file '" + (dir_ / "ro/p.html.br") +
          "' \\(Error: open .*: permission denied\\)");
}

}  // namespace
}  // namespace quorvel::output
