/*
 * Tests ParseFlags and UsageText through a helper that always passes the program name "qv". Table
 * cases cover accepted forms and error messages, followed by the serve settings, help handling and
 * the exact usage text. Each error case expects exit status 2 and its message followed by a
 * newline and the full usage; help expects status 0 and only the usage.
 */
#include "app/flags.h"

#include <vector>

#include <gtest/gtest.h>

namespace quorvel::app {
namespace {

// The fixed name reappears in every usage text that the error and help cases compare against.
ParseResult Parse(std::vector<std::string_view> args) {
  return ParseFlags("qv", args);
}

TEST(FlagsTest, AcceptedForms) {
  // Expected flags are written in the order in, out, create, log level, progress, version, init,
  // as the checks below read them back. Only the first '=' splits, so --in=a=b gives "a=b". A
  // value-taking flag takes the next argument even when it starts with a dash, as "-x" for --out.
  // "-in=" gives an empty input, "T" counts as true and "0" as false. A repeated -logLevel keeps
  // the last value, and a lone "-" stops parsing.
  struct Case {
    std::vector<std::string_view> args;
    Flags expected;
  } cases[] = {
      {{}, Flags{"./", "html", false, "", false, false, ""}},
      {{"-in", "site", "-out=o"}, Flags{"site", "o", false, "", false, false, ""}},
      {{"--in=a=b", "--out", "-x"}, Flags{"a=b", "-x", false, "", false, false, ""}},
      {{"-in="}, Flags{"", "html", false, "", false, false, ""}},
      {{"-create", "-progress", "--version"}, Flags{"./", "html", true, "", true, true, ""}},
      {{"-create=false", "-progress=T", "-version=0"},
       Flags{"./", "html", false, "", true, false, ""}},
      {{"-logLevel", "debug", "-logLevel", "info"},
       Flags{"./", "html", false, "info", false, false, ""}},
      // A boolean never takes the next argument; "true" ends the flags here.
      {{"-create", "true", "-in", "x"}, Flags{"./", "html", true, "", false, false, ""}},
      // Parsing stops at the first argument that is not a flag, or after "--".
      // -init takes a directory.
      {{"-init", "mysite", "-in=a"}, Flags{"a", "html", false, "", false, false, "mysite"}},
      {{"-in", "a", "rest", "-out", "b"}, Flags{"a", "html", false, "", false, false, ""}},
      {{"--", "-in", "a"}, Flags{"./", "html", false, "", false, false, ""}},
      {{"-", "-in", "a"}, Flags{"./", "html", false, "", false, false, ""}},
  };
  // ASSERT ends the test at the first case that fails to parse, showing its arguments and the
  // parser's message.
  for (const auto& c : cases) {
    ParseResult r = Parse(c.args);
    std::string shown = ::testing::PrintToString(c.args);
    ASSERT_FALSE(r.exit_status) << shown << ": " << r.message;
    EXPECT_EQ(r.flags.in, c.expected.in) << shown;
    EXPECT_EQ(r.flags.out, c.expected.out) << shown;
    EXPECT_EQ(r.flags.create, c.expected.create) << shown;
    EXPECT_EQ(r.flags.log_level, c.expected.log_level) << shown;
    EXPECT_EQ(r.flags.progress, c.expected.progress) << shown;
    EXPECT_EQ(r.flags.version, c.expected.version) << shown;
    EXPECT_EQ(r.flags.init, c.expected.init) << shown;
  }
}

TEST(FlagsTest, Errors) {
  // An undefined flag is named with one dash even when given with two, and names are
  // case-sensitive, so -In is unknown. A value-taking flag at the end has no value. An empty
  // boolean value is rejected, and the value in the message is quoted with its quote and newline
  // escaped. Three dashes or an empty name is bad syntax, and -port rejects -1 and 65536.
  struct Case {
    std::vector<std::string_view> args;
    std::string message;
  } cases[] = {
      {{"-nope"}, "flag provided but not defined: -nope"},
      {{"--nope=1"}, "flag provided but not defined: -nope"},
      {{"-in"}, "flag needs an argument: -in"},
      {{"-create", "-out"}, "flag needs an argument: -out"},
      {{"-create=yes"}, "invalid boolean value \"yes\" for -create: parse error"},
      {{"-progress="}, "invalid boolean value \"\" for -progress: parse error"},
      {{"-version=a\"b\n"}, "invalid boolean value \"a\\\"b\\n\" for -version: parse error"},
      {{"---in"}, "bad flag syntax: ---in"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"-in", "a", "-In", "b"}, "flag provided but not defined: -In"},
      {{"-port", "http"}, "invalid value \"http\" for flag -port: parse error"},
      {{"-port=-1"}, "invalid value \"-1\" for flag -port: value out of range"},
      {{"-port=65536"}, "invalid value \"65536\" for flag -port: value out of range"},
      {{"-port"}, "flag needs an argument: -port"},
  };
  for (const auto& c : cases) {
    ParseResult r = Parse(c.args);
    std::string shown = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.exit_status, 2) << shown;
    EXPECT_EQ(r.message, c.message + "\n" + UsageText("qv")) << shown;
  }
}

TEST(FlagsTest, ServeFlags) {
  ParseResult defaults = Parse({});
  EXPECT_FALSE(defaults.flags.serve);
  EXPECT_EQ(defaults.flags.port, 8080);
  EXPECT_EQ(defaults.flags.bind, "127.0.0.1");
  ParseResult r = Parse({"-serve", "-port", "0", "--bind=::1"});
  ASSERT_FALSE(r.exit_status) << r.message;
  EXPECT_TRUE(r.flags.serve);
  EXPECT_EQ(r.flags.port, 0);
  EXPECT_EQ(r.flags.bind, "::1");
}

// Help wins wherever it stands: the -nope after it is never reported, and -h=3 still asks for
// help.
TEST(FlagsTest, HelpPrintsUsageAndEndsWithZero) {
  for (std::string_view help : {"-h", "-help", "--help", "-h=3"}) {
    ParseResult r = Parse({"-in", "x", help, "-nope"});
    EXPECT_EQ(r.exit_status, 0) << help;
    EXPECT_EQ(r.message, UsageText("qv")) << help;
  }
}

TEST(FlagsTest, UsageText) {
  EXPECT_EQ(UsageText("./bin/quorvel"),
            "Usage of ./bin/quorvel:\n"
            "  -bind string\n"
            "    \taddress the -serve web server listens on (default \"127.0.0.1\")\n"
            "  -check\n"
            "    \tafter the build, check that internal links and #fragments of the written pages "
            "resolve\n"
            "  -create\n"
            "    \tcreate output directory if not existing\n"
            "  -in string\n"
            "    \tinput directory (default \"./\")\n"
            "  -init string\n"
            "    \twrite a starter site into this new or empty directory\n"
            "  -logLevel string\n"
            "    \tlog level: debug, info, notice, warning, error\n"
            "  -out string\n"
            "    \toutput directory (default \"html\")\n"
            "  -port int\n"
            "    \tport of the -serve web server (0: any free port) (default 8080)\n"
            "  -progress\n"
            "    \tshow progress bars for jobs\n"
            "  -serve\n"
            "    \tserve the output directory over HTTP, rebuild on changes and reload open pages\n"
            "  -version\n"
            "    \tprint version of this executable\n");
}

}  // namespace
}  // namespace quorvel::app
