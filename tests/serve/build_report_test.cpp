#include "serve/build_report.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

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

TEST(BuildReportTest, AnErrorMessageNamesItsPlace) {
  struct Case {
    std::string message;
    std::string file;
    int line;
    int column;
    std::string sender;
  };
  for (const Case& c : std::vector<Case>{
           {"could not execute template 'base.html' for input file 'content/a.md': [Error "
            "(where: filter:json) in site/templates/base.html | Line 12 Col 3 near 'x'] boom",
            "site/templates/base.html", 12, 3, "filter:json"},
           {"could not parse template 't/a.html': [Error (where: loader) in t/a.html] missing",
            "t/a.html", 0, 0, "loader"},
           {"could not read file 'site/config.yml' (Error: yaml-cpp: error at line 3, column 1:"
            "\n  bad indentation)",
            "site/config.yml", 3, 0, ""},
           {"input directory not specified", "", 0, 0, ""},
           {"[Error (where: parser) in t.html | Line 99999999999 Col 1] long", "", 0, 0, ""},
       }) {
    BuildError error = ErrorFromMessage(c.message);
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(error.file, c.file) << c.message;
    EXPECT_EQ(error.line, c.line) << c.message;
    EXPECT_EQ(error.column, c.column) << c.message;
    EXPECT_EQ(error.sender, c.sender) << c.message;
  }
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
