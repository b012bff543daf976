/*
 * Tests for writing Apache .htaccess files. They cover the root file, with its optional redirect
 * and one rewrite block per compressed extension, and the two-line redirect file. They also check
 * that extensions are escaped as regular expressions, that only Webserver.Type "apache" writes
 * anything, that control characters in values are refused, and that write failures are reported.
 * Each test shares the global site_config, which the fixture resets around the test and points at
 * a fresh temporary output directory.
 */
#include "output/htaccess.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/global_config.h"
#include "logger/logger.h"
#include "tests/support/status_text.h"
#include "tests/support/temp_dir.h"

namespace quorvel::output {
namespace {

// The configuration of the run the tests stand for.
config::GlobalConfig site_config;

using testing::Exists;
using testing::Mode;
using testing::ReadText;
using testing::TempDir;

// The root file for GoTo "/de", .html as text/html, Brotli and gzip on: 49 lines.
constexpr std::string_view kWorkedExample = R"(
RewriteEngine on


RewriteRule ^$ %{REQUEST_URI}de/ [R,L]


AddCharset UTF-8 .html
AddCharset UTF-8 .json
AddCharset UTF-8 .js
AddCharset UTF-8 .css

RemoveLanguage .br

<IfModule mod_headers.c>


    ######\.html.br

    RewriteCond "%{HTTP:Accept-encoding}" "br"
    RewriteCond "%{REQUEST_FILENAME}\.br" -s
    RewriteRule "^(.*)\.html" "$1\.html\.br" [QSA]

    RewriteRule "\.html\.br$" "-" [E=no-gzip:1,E=no-brotli]

    <FilesMatch "\.html\.br$">
      ForceType 'text/html; charset=UTF-8'
      Header append Content-Encoding br
      Header append Vary Accept-Encoding
    </FilesMatch>



    ######\.html.gz

    RewriteCond "%{HTTP:Accept-encoding}" "gzip"
    RewriteCond "%{REQUEST_FILENAME}\.gz" -s
    RewriteRule "^(.*)\.html" "$1\.html\.gz" [QSA]

    RewriteRule "\.html\.gz$" "-" [E=no-gzip:1,E=no-brotli]

    <FilesMatch "\.html\.gz$">
      ForceType 'text/html; charset=UTF-8'
      Header append Content-Encoding gzip
      Header append Vary Accept-Encoding
    </FilesMatch>


</IfModule>
)";

// The head of kWorkedExample without the redirect line and the two empty lines that follow it. It
// ends just inside the IfModule block.
constexpr std::string_view kHeadWithoutRedirect =
    "\nRewriteEngine on\n\n\nAddCharset UTF-8 .html\nAddCharset UTF-8 .json\n"
    "AddCharset UTF-8 .js\nAddCharset UTF-8 .css\n\nRemoveLanguage .br\n\n"
    "<IfModule mod_headers.c>\n";

class HtaccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // site_config is a namespace-level global, so it is reset first; otherwise values set by an
    // earlier test would leak into this one.
    site_config = {};
    site_config.Webserver.Type = "apache";
    site_config.Directories.Output = dir_.path();
    // Both compression flags are on and .html is served as text/html, which are the settings
    // kWorkedExample was written for.
    site_config.Compress = {true, true, {{".html", "text/html"}}};
  }
  void TearDown() override { site_config = {}; }

  TempDir dir_;
};

TEST_F(HtaccessTest, RootFileMatchesTheWorkedExampleByteForByte) {
  tree::TreeNode root;
  root.OutputPath = dir_.path();
  root.Config.This.GoTo = "/de";
  // Fixes the umask so the 0644 checked below does not depend on the umask of the environment
  // running the tests.
  umask(022);
  EXPECT_TRUE(WriteWebserverConfig(site_config, root).ok());
  const std::string text = ReadText(dir_ / ".htaccess");
  EXPECT_EQ(text, kWorkedExample);
  // The file is 49 lines long, counting the leading empty line before RewriteEngine.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 49);
  EXPECT_EQ(Mode(dir_ / ".htaccess"), 0644u);
}

TEST_F(HtaccessTest, RootFileVariants) {
  config::CompressConfig none{true, true, {}};
  config::CompressConfig off{false, false, {{".html", "text/html"}}};
  config::CompressConfig gzip_only{false, true, {{".html", "text/html"}}};
  const std::string tail = "\n</IfModule>\n";
  // Without a target, and with "/" alone, the redirect and its empty lines are missing.
  EXPECT_EQ(RootConfigText("", none), std::string(kHeadWithoutRedirect) + tail);
  // With both flags off, listed extensions produce no blocks, so the result equals the case with
  // no extensions at all.
  EXPECT_EQ(RootConfigText("", off), std::string(kHeadWithoutRedirect) + tail);
  const std::string gz_only = RootConfigText("", gzip_only);
  // With only gzip on, no line mentions a .br file, yet the .gz rewrite for .html is still there.
  EXPECT_EQ(gz_only.find(".br\""), std::string::npos);
  EXPECT_NE(gz_only.find("RewriteRule \"^(.*)\\.html\" \"$1\\.html\\.gz\" [QSA]"),
            std::string::npos);

  tree::TreeNode root;
  root.OutputPath = dir_.path();
  root.Config.This.GoTo = "/";
  // A GoTo of "/" alone, written through WriteWebserverConfig, gives the same text as the empty
  // target above.
  site_config.Compress = none;
  EXPECT_TRUE(WriteWebserverConfig(site_config, root).ok());
  EXPECT_EQ(ReadText(dir_ / ".htaccess"), std::string(kHeadWithoutRedirect) + tail);
}

TEST_F(HtaccessTest, ExtensionsAreQuotedAsRegularExpressions) {
  // Every regular-expression metacharacter gets a backslash, including the backslash itself; "-"
  // stays as it is.
  EXPECT_EQ(QuoteMeta(R"(.a+b[c]{d}(e)|f^g$h*i?j\k-l)"),
            R"(\.a\+b\[c\]\{d\}\(e\)\|f\^g\$h\*i\?j\\k-l)");
  // ".c++" must come out escaped both in the FilesMatch pattern and in the RewriteRule that picks
  // the .gz file.
  const std::string text = RootConfigText("", {false, true, {{".c++", "text/x-c"}}});
  EXPECT_NE(text.find(R"(<FilesMatch "\.c\+\+\.gz$">)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(RewriteRule "^(.*)\.c\+\+" "$1\.c\+\+\.gz" [QSA])"), std::string::npos);
}

TEST_F(HtaccessTest, RedirectFile) {
  // The target is appended to %{REQUEST_URI} with a trailing slash: "../de" becomes
  // "%{REQUEST_URI}../de/". The last argument names the config file used in error messages.
  EXPECT_TRUE(htaccessRedirect(site_config.Webserver, dir_.path(), "../de", "config.yml").ok());
  EXPECT_EQ(ReadText(dir_ / ".htaccess"),
            "RewriteEngine on\nRewriteRule ^$ %{REQUEST_URI}../de/ [R,L]\n");
}

TEST_F(HtaccessTest, OnlyTheExactTypeApacheWritesFiles) {
  tree::TreeNode root;
  root.OutputPath = dir_.path();
  // The empty type, a different capitalisation and another server each return success but write no
  // file.
  for (const char* type : {"", "Apache", "nginx"}) {
    site_config.Webserver.Type = type;
    EXPECT_TRUE(WriteWebserverConfig(site_config, root).ok());
    EXPECT_TRUE(htaccessRedirect(site_config.Webserver, dir_.path(), "x", "config.yml").ok());
    EXPECT_FALSE(Exists(dir_ / ".htaccess")) << type;
  }
}

// A value with a line break would add directives of its own (here a redirect elsewhere).
TEST_F(HtaccessTest, ControlCharactersInValuesAreRefused) {
  site_config.Webserver.Type = "apache";
  // Input "site" is where Compress errors are attributed ('site/config.yml'). GoTo errors instead
  // name the node's InputPath, as the two expected messages show.
  site_config.Directories.Input = "site";
  EXPECT_EQ(testing::ErrorOf(htaccessRedirect(site_config.Webserver, dir_.path(),
                                              "de\n RewriteRule .* http://elsewhere/ [R=302,L]",
                                              "site/content/en/config.yml")),
            "This.GoTo in 'site/content/en/config.yml' contains a line break or another control "
            "character");
  tree::TreeNode root;
  root.InputPath = "site/content";
  root.Config.This.GoTo = "/de\r";
  EXPECT_EQ(testing::ErrorOf(WriteWebserverConfig(site_config, root)),
            "This.GoTo in 'site/content/config.yml' contains a line break or another control "
            "character");
  root.Config.This.GoTo = "/de";
  const std::pair<std::string, std::string> bad[] = {
      {".html\n", "text/html"}, {".html", "text/html\x7f"}, {".html", "text/html\t"}};
  for (const auto& [key, type] : bad) {
    site_config.Compress.Extensions = {{key, type}};
    const auto written = WriteWebserverConfig(site_config, root);
    ASSERT_FALSE(written.ok()) << key << " " << type;
    // The key is quoted in the message only when the key itself is clean. ends_with leaves room
    // for any prefix before the message.
    EXPECT_TRUE(written.error().message.ends_with(
        "Compress.Extensions" + std::string(key == ".html" ? " '.html'" : "") +
        " in 'site/config.yml' contains a line break or another control character"))
        << written.error().message;
  }
  // A refused value leaves no partial file behind.
  EXPECT_FALSE(Exists(dir_ / ".htaccess"));
}

TEST_F(HtaccessTest, UnwritableFileIsAnswered) {
  // The error text follows the form "open <path>: no such file or directory".
  const std::string missing = dir_ / "missing";
  EXPECT_EQ(testing::ErrorOf(htaccessRedirect(site_config.Webserver, missing, "x", "config.yml")),
            "could not write '" + missing + "/.htaccess' (Error: open " + missing +
                "/.htaccess: no such file or directory)");
  // A directory named .htaccess makes the open fail with "is a directory".
  mkdir((dir_ / ".htaccess").c_str(), 0755);  // a directory in the way
  // root has no OutputPath set; the expected path shows the file still goes to the output
  // directory of site_config.
  tree::TreeNode root;
  EXPECT_EQ(testing::ErrorOf(WriteWebserverConfig(site_config, root)),
            "could not write '" + (dir_ / ".htaccess") + "' (Error: open " + (dir_ / ".htaccess") +
                ": is a directory)");
}

}  // namespace
}  // namespace quorvel::output
