#include "serve/build_report.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "helper/result.h"
#include "logger/logger.h"
#include "serve/report_reader.h"
#include "serve/report_writer.h"

namespace quorvel::serve {
namespace {

// A record as the reader gets it: without its line break.
std::string Record(std::initializer_list<std::string_view> fields) {
  std::string record = EncodeRecord(fields);
  record.pop_back();
  return record;
}

TEST(BuildReportTest, RecordsKeepTheirFieldsWhateverTheTextHolds) {
  std::string record = EncodeRecord({"log", "a\tb", "line\nbreak \\n", ""});
  EXPECT_EQ(record, "log\ta\\tb\tline\\nbreak \\\\n\t\n");
  EXPECT_EQ(DecodeRecord(record.substr(0, record.size() - 1)),
            (std::vector<std::string>{"log", "a\tb", "line\nbreak \\n", ""}));
}

// A build that ends with an error reports it with the place the error carries: the records
// written on the report descriptor by a build that ends.
TEST(BuildReportDeathTest, TheEndingErrorCarriesItsPlace) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  const base::Error cause{"filter:json",
                          "[Error (where: filter:json) in t/b.html | Line 12 Col 3] x", "t/b.html",
                          12, 3};
  EXPECT_EXIT(
      {
        setenv(kReportFdVariable, std::to_string(fds[1]).c_str(), 1);
        ReportToServer();
        logger::End(helper::FailWith(cause, "could not execute template '%s'", "b.html"));
      },
      testing::ExitedWithCode(1), "");
  close(fds[1]);
  char buffer[4096];
  ssize_t n = read(fds[0], buffer, sizeof buffer);
  close(fds[0]);
  ASSERT_GT(n, 0);
  std::string written(buffer, static_cast<size_t>(n));
  std::string first = written.substr(0, written.find('\n'));
  EXPECT_EQ(DecodeRecord(first),
            (std::vector<std::string>{"error",
                                      "could not execute template 'b.html' (Error: [Error (where: "
                                      "filter:json) in t/b.html | Line 12 Col 3] x)",
                                      "t/b.html", "12", "3", "filter:json"}));
  EXPECT_TRUE(written.substr(first.size() + 1).starts_with("end\t1\t")) << written;
}

TEST(BuildReportTest, TheReaderShowsTheOutputDirectoryAndKeepsTheFirstError) {
  ReportReader reader("/s/.out.quorvel-staging", "out");
  EXPECT_EQ(reader.Shown("'/s/.out.quorvel-staging/a.html' /s/.out.quorvel-staging-x"),
            "'out/a.html' /s/.out.quorvel-staging-x");
  reader.AddRecord("link\t/s/.out.quorvel-staging/a.html");  // fields missing: read as empty
  reader.AddRecord(Record({"error", "in '/s/.out.quorvel-staging/x'", "f", "2", "5", "p"}));
  reader.AddRecord(Record({"error", "second", "", "0", "0", ""}));
  reader.AddRecord(Record({"end", "1", "  3/  9: "}));
  reader.AddRecord("nonsense");
  BuildOutcome outcome = reader.Finish(1 << 8);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error.message, "in 'out/x'");
  EXPECT_EQ((std::tuple(outcome.error.line, outcome.error.column, outcome.error.sender)),
            (std::tuple(2, 5, std::string("p"))));
  EXPECT_EQ(outcome.counters, "  3/  9: ");
  EXPECT_TRUE(outcome.warnings.empty());  // a failed build has no warnings to show

  ReportReader good("/s/st", "out");
  good.AddRecord("link\t/s/st/a.html\t#x\tno id");
  outcome = good.Finish(0);
  ASSERT_TRUE(outcome.ok);
  ASSERT_EQ(outcome.warnings.size(), 1u);
  EXPECT_EQ(outcome.warnings[0].page, "out/a.html");

  // Without a report: what it wrote last, else how the process ended.
  ReportReader crash("/s/st", "out");
  crash.AddOutput("terminate called after throwing");
  EXPECT_EQ(crash.Finish(SIGABRT).error.message, "terminate called after throwing");
  EXPECT_EQ(ReportReader("/s/st", "out").Finish(SIGKILL).error.message,
            "the build was ended by signal 9");
  EXPECT_EQ(ReportReader("/s/st", "out").Finish(3 << 8).error.message,
            "the build ended with exit status 3");
}

TEST(BuildReportTest, AProcessThatStaysEndsItsBuildWithARecord) {
  ReportReader reader("/s/st", "out");
  for (const char* path : {"/s/st/a/../b.html", "/s/st", "/s/stx/c.html", "/elsewhere/d"}) {
    reader.AddRecord(Record({"wrote", path}));
  }
  EXPECT_FALSE(reader.Ended());
  reader.AddRecord(Record({"end", "0", "  1/  1: "}));
  EXPECT_TRUE(reader.Stays());
  BuildOutcome outcome = reader.Finish(std::nullopt);
  EXPECT_TRUE(outcome.ok);
  // Only what lies below the staging directory is the site's.
  EXPECT_EQ(outcome.produced, std::vector<std::string>{"b.html"});

  // A change it cannot build: no failure to show, a build in a new process to do.
  ReportReader full("/s/st", "out");
  full.AddRecord(Record({"full"}));
  full.AddRecord(Record({"end", "0", ""}));
  EXPECT_FALSE(full.Stays());
  outcome = full.Finish(0);
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.needs_full);
  EXPECT_EQ(outcome.error.message, "");
}

}  // namespace
}  // namespace quorvel::serve
