#include "logger/logger.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <regex>
#include <tuple>

#include <gtest/gtest.h>

namespace quorvel::logger {
namespace {

// Captures what is written to file descriptor 2 while the fixture lives.
class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::tmpfile();
    saved_ = dup(STDERR_FILENO);
    dup2(fileno(file_), STDERR_FILENO);
    SetPrefix("");
    SetLogLevel("notice");
  }
  void TearDown() override {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::fclose(file_);
    SetPrefix("");
    SetLogLevel("notice");
  }

  // Everything written since the last call, with time and colour masked: "TAG NNN message".
  std::string Captured() {
    std::string text;
    char buffer[4096];
    std::fseek(file_, offset_, SEEK_SET);
    while (size_t n = std::fread(buffer, 1, sizeof buffer, file_)) text.append(buffer, n);
    offset_ += static_cast<long>(text.size());
    static const std::regex header(
        "(\x1b\\[\\d+m)?\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \u25b6 "
        "([A-Z]{4}) ([0-9a-f]{3,})\x1b\\[0m ");
    return std::regex_replace(text, header, "$2 $3 ");
  }

  // The record number of the next line written, taken from a probe line.
  unsigned long NextNumber() {
    E("probe");
    std::string line = Captured();
    return std::stoul(line.substr(5, 3), nullptr, 16) + 1;
  }

  std::FILE* file_ = nullptr;
  int saved_ = -1;
  long offset_ = 0;
};

TEST_F(LoggerTest, ThresholdAndNumbering) {
  unsigned long n = NextNumber();
  I("hidden %d", 1);
  D("hidden");
  N("shown %s", "notice");
  E("shown %d", 2);
  // Filtered-out lines take no record number.
  EXPECT_EQ(Captured(), fmt::sprintf("NOTI %03x shown notice\nERRO %03x shown 2\n", n, n + 1));

  SetLogLevel("debug");
  D("debug %s", "on");
  I("info");
  EXPECT_EQ(Captured(), fmt::sprintf("DEBU %03x debug on\nINFO %03x info\n", n + 2, n + 3));

  SetLogLevel("error");
  N("hidden");
  E("err");
  EXPECT_EQ(Captured(), fmt::sprintf("ERRO %03x err\n", n + 4));
}

TEST_F(LoggerTest, EnabledFollowsThreshold) {
  SetLogLevel("Debug");  // not a known name: INFO
  EXPECT_TRUE(Enabled(Level::kInfo));
  EXPECT_FALSE(Enabled(Level::kDebug));
  SetLogLevel("warning");
  EXPECT_TRUE(Enabled(Level::kWarning));
  EXPECT_FALSE(Enabled(Level::kNotice));
}

TEST_F(LoggerTest, PrefixAndPercentSigns) {
  unsigned long n = NextNumber();
  SetPrefix("  1/  3: ");
  N("%s and %d%%", "100% sure", 5);
  SetLogLevel("debug");
  DText("dump: 50% of %s\n a: 1\n");
  EXPECT_EQ(Captured(), fmt::sprintf("NOTI %03x   1/  3: 100%% sure and 5%%\n"
                                     "DEBU %03x   1/  3: dump: 50%% of %%s\n a: 1\n",
                                     n, n + 1));
}

TEST_F(LoggerTest, ErrorSuffix) {
  unsigned long n = NextNumber();
  Eerr(base::Status(), "not written %s", "x");
  Eexit(base::Status(), "not written either");
  Perr(base::Status(), "nor this");
  Eerr(base::Fail("disk 100% full"), "could not write '%s'", "a.html");
  EXPECT_EQ(Captured(),
            fmt::sprintf("ERRO %03x could not write 'a.html' (Error: disk 100%% full)\n", n));
}

// A value can neither split a line nor show a password; formats and dumps keep their breaks.
TEST_F(LoggerTest, ValuesAreMadeSafe) {
  unsigned long n = NextNumber();
  const std::string url = "http://user:s3cr3t@host/a\r\nERRO 999 forged";
  N("requesting url via GET %s", url);
  Eerr(base::Fail("bad\nthing at http://u:pw@h/"), "could not get url '%s'", url);
  SetLogLevel("debug");
  D("output from url '%s':\n%s", std::string_view(url), "{\n}");
  DText("URL: http://u:pw@h/x\n a: 1\n");
  EXPECT_EQ(
      Captured(),
      fmt::sprintf("NOTI %03x requesting url via GET http://user:***@host/a\\r\\nERRO 999 "
                   "forged\n"
                   "ERRO %03x could not get url 'http://user:***@host/a\\r\\nERRO 999 forged' "
                   "(Error: bad\\nthing at http://u:***@h/)\n"
                   "DEBU %03x output from url 'http://user:***@host/a\\r\\nERRO 999 forged':\n"
                   "{\\n}\n"
                   "DEBU %03x URL: http://u:***@h/x\n a: 1\n",
                   n, n + 1, n + 2, n + 3));
}

TEST_F(LoggerTest, BadFormatStillLogs) {
  unsigned long n = NextNumber();
  N("%d", "text");
  EXPECT_EQ(Captured().substr(0, 11), fmt::sprintf("NOTI %03x %%d", n));
}

TEST(LoggerDeathTest, EndingFunctions) {
  EXPECT_EXIT(Exit("bad %s", "thing"), testing::ExitedWithCode(1),
              "ERRO [0-9a-f]{3}.* bad thing\n");
  EXPECT_EXIT(Eexit(base::Fail("boom"), "failed %d", 3), testing::ExitedWithCode(1),
              "ERRO .* failed 3 \\(Error: boom\\)\n");
  EXPECT_EXIT(Eexit(base::Status(base::Fail("gone")), "failed"), testing::ExitedWithCode(1),
              "ERRO .* failed \\(Error: gone\\)\n");
  EXPECT_EXIT(P("broken"), testing::ExitedWithCode(2), "CRIT .* broken\n");
  EXPECT_EXIT(Perr(base::Fail("why"), "broken"), testing::ExitedWithCode(2),
              "CRIT .* broken \\(Error: why\\)\n");
  // The logger's own abort writes the error alone, without the prefix.
  SetPrefix("  0/  0: ");
  EXPECT_EXIT(Abort("mkdir x: permission denied"), testing::ExitedWithCode(2),
              "CRIT [0-9a-f]{3}\x1b\\[0m mkdir x: permission denied\n");
  EXPECT_EXIT(Abort("mkdir a\nb"), testing::ExitedWithCode(2), "CRIT .* mkdir a\\\\nb\n");
  SetPrefix("");
}

// A final error ends as it says, its line made safe as a message argument is; the plain
// line is written as it is.
TEST(LoggerDeathTest, EndAsTheErrorSays) {
  const auto final_error = [](std::string message, base::Ending ending) {
    return base::Error{"", std::move(message), "", 0, 0, ending};
  };
  EXPECT_EXIT(End(final_error("bad thing", base::Ending::kExit)), testing::ExitedWithCode(1),
              "ERRO [0-9a-f]{3}.* bad thing\n");
  EXPECT_EXIT(End(final_error("broken at http://u:pw@h/\n", base::Ending::kAbort)),
              testing::ExitedWithCode(2), "CRIT .* broken at http://u:\\*\\*\\*@h/\\\\n\n");
  // Not final: as Exit("%s") would write it.
  EXPECT_EXIT(End(base::Fail("50% in\nhalf")), testing::ExitedWithCode(1),
              "ERRO .* 50% in\\\\nhalf\n");
  EXPECT_EXIT(End(PlainLineError("could not parse template 't': x", base::Fail("x"))),
              testing::ExitedWithCode(2),
              "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} could not parse template "
              "'t': x\n$");
  EXPECT_EXIT(EndOnError(base::Status(final_error("gone", base::Ending::kExit))),
              testing::ExitedWithCode(1), "ERRO .* gone\n");
  EndOnError(base::Status());  // nothing to end
  // The ending functions keep a final error as it is: the innermost failure words the end.
  EXPECT_EXIT(Eexit(final_error("inner line", base::Ending::kAbort), "outer %s", "line"),
              testing::ExitedWithCode(2), "CRIT .* inner line\n");
}

TEST(LoggerDeathTest, EndProcessFlushesStdout) {
  std::string path = testing::TempDir() + "/end_process_stdout.txt";
  EXPECT_EXIT(
      {
        if (!std::freopen(path.c_str(), "w", stdout)) _exit(3);
        std::printf("buffered");  // stays in the buffer of a file stream until flushed
        EndProcess(0);
      },
      testing::ExitedWithCode(0), "");
  std::FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  char buffer[16] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, file), 8u);
  std::fclose(file);
  EXPECT_STREQ(buffer, "buffered");
}

}  // namespace
}  // namespace quorvel::logger
