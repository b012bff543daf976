#include "serve/build_log.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

namespace quorvel::serve {
namespace {

TEST(BuildLogTest, KeepsTheErrorThatEndedTheBuild) {
  BuildLog log;
  EXPECT_TRUE(log.Add("\x1b[33m2024-01-02 03:04:05.678 \u25b6 WARN 001\x1b[0m   1/  2: slow"));
  EXPECT_FALSE(
      log.Add("\x1b[31m2024-01-02 03:04:05.678 \u25b6 ERRO 01a\x1b[0m   1/  2: could not execute "
              "template 'base.html' for input file 'content/a.md': [Error (where: execution) in "
              "site/templates/base.html | Line 12 Col 3 near 'x'] boom"));
  BuildError error = log.Error(1 << 8);
  EXPECT_EQ(error.file, "site/templates/base.html");
  EXPECT_EQ(error.line, 12);
  EXPECT_TRUE(error.message.starts_with("could not execute template 'base.html'"));

  // A template that does not parse: a date-stamped line outside the leveled log.
  BuildLog parse;
  EXPECT_FALSE(parse.Add("2024/01/02 03:04:05 could not parse template 't/a.html': bad"));
  EXPECT_EQ(parse.Error(2 << 8).message, "could not parse template 't/a.html': bad");
  EXPECT_EQ(parse.Error(2 << 8).file, "t/a.html");

  // A YAML error names its line in lower case; the message continues on a second line.
  BuildLog yaml;
  yaml.Add(
      "2024-01-02 03:04:05.678 \u25b6 ERRO 002 could not read file 'site/config.yml' "
      "(Error: yaml-cpp: error at line 3, column 1:");
  EXPECT_FALSE(yaml.Add("  bad indentation)"));
  EXPECT_TRUE(yaml.Add("2024-01-02 03:04:05.678 \u25b6 NOTI 003 next"));
  error = yaml.Error(1 << 8);
  EXPECT_EQ(error.file, "site/config.yml");
  EXPECT_EQ(error.line, 3);
  EXPECT_TRUE(error.message.ends_with("column 1:\n  bad indentation)"));

  // Without an error line: the last line, else how the process ended.
  BuildLog crash;
  crash.Add("terminate called after throwing");
  EXPECT_EQ(crash.Error(SIGABRT).message, "terminate called after throwing");
  EXPECT_EQ(BuildLog().Error(SIGKILL).message, "the build was ended by signal 9");
  EXPECT_EQ(BuildLog().Error(3 << 8).message, "the build ended with exit status 3");
}

}  // namespace
}  // namespace quorvel::serve
