/*
 * Exercises the static file side of serving. ResolveRequestPath maps a request path to a file
 * below the resolved root, following symlinks only while they stay inside and redirecting
 * directories to their slash form. AcceptsEncoding reads Accept-Encoding, and InsertBeforeBodyEnd
 * places the script. FileServer::Respond combines them into replies that pick a precompressed
 * companion, answer revalidation and a single byte range, and serve a 404 page.
 */
#include "serve/file_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace quorvel::serve {
namespace {

using quorvel::testing::TempDir;
using quorvel::testing::WriteText;

TEST(ResolveRequestPathTest, StaysInsideTheServedDirectory) {
  TempDir dir;
  WriteText(dir / "secret.txt", "outside");
  WriteText(dir / "site/index.html", "home");
  WriteText(dir / "site/docs/index.html", "docs");
  WriteText(dir / "site/a b/index.html", "spaced");
  WriteText(dir / "site/empty/.keep", "");
  WriteText(dir / "site/page.html", "page");
  ASSERT_EQ(symlink("page.html", (dir / "site/alias.html").c_str()), 0);
  // leak.txt and up point outside the served directory; through up, only a path that leads back
  // below it, such as /up/site/page.html, is served.
  ASSERT_EQ(symlink("../secret.txt", (dir / "site/leak.txt").c_str()), 0);
  ASSERT_EQ(symlink(dir.path().c_str(), (dir / "site/up").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "site/fifo").c_str(), 0644), 0);
  const std::string root = RealPath(dir / "site");
  using Kind = Resolved::Kind;
  // Dot segments are resolved and clamped at the root (/.. redirects to /). A directory without
  // its slash redirects, with the location percent-encoded. A directory without index.html, a path
  // through a file, a FIFO or an escape is not found.
  struct Case {
    std::string path;
    Kind kind;
    std::string result;  // below root for a file, the location for a redirect
  } cases[] = {
      {"/", Kind::kFile, "/index.html"},
      {"/page.html", Kind::kFile, "/page.html"},
      {"/alias.html", Kind::kFile, "/page.html"},
      {"/docs", Kind::kRedirect, "/docs/"},
      {"/docs/./", Kind::kFile, "/docs/index.html"},
      {"/a b", Kind::kRedirect, "/a%20b/"},
      {"//docs/../docs", Kind::kRedirect, "/docs/"},
      {"/..", Kind::kRedirect, "/"},
      {"/docs/..", Kind::kRedirect, "/"},
      {"/empty/", Kind::kNotFound, ""},
      {"/page.html/", Kind::kNotFound, ""},
      {"/missing.html", Kind::kNotFound, ""},
      {"/../secret.txt", Kind::kNotFound, ""},
      {"/docs/../../secret.txt", Kind::kNotFound, ""},
      {"/leak.txt", Kind::kNotFound, ""},
      {"/up/secret.txt", Kind::kNotFound, ""},
      {"/up/site/page.html", Kind::kFile, "/page.html"},
      {"/fifo", Kind::kNotFound, ""},
      {std::string("/page.html\0x", 12), Kind::kBadRequest, ""},
      {"page.html", Kind::kBadRequest, ""},
      {"", Kind::kBadRequest, ""},
  };
  for (const Case& c : cases) {
    Resolved resolved = ResolveRequestPath(root, c.path);
    EXPECT_EQ(resolved.kind, c.kind) << c.path;
    std::string expected = c.kind == Kind::kFile ? root + c.result : c.result;
    EXPECT_EQ(resolved.path, expected) << c.path;
  }
}

// Names match case-insensitively and as whole tokens, and q=0 refuses. The wildcard * covers names
// without their own entry: in "*;q=0.1, br;q=0", gzip is accepted through the wildcard but br is
// refused.
TEST(AcceptsEncodingTest, ReadsNamesQualitiesAndTheWildcard) {
  struct Case {
    std::string header;
    bool gzip;
    bool br;
  } cases[] = {
      {"", false, false},          {"gzip, deflate, br", true, true},
      {"GZIP;q=0.5", true, false}, {"gzip;q=0, br;q=1.0", false, true},
      {"*", true, true},           {"*;q=0.1, br;q=0", true, false},
      {"identity", false, false},  {"gzipx, xbr", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AcceptsEncoding(c.header, "gzip"), c.gzip) << c.header;
    EXPECT_EQ(AcceptsEncoding(c.header, "br"), c.br) << c.header;
  }
}

TEST(InsertBeforeBodyEndTest, GoesBeforeTheLastClosingBody) {
  // The last </body> is matched case-insensitively; escaped text is not a tag, and without a tag
  // the insert is appended at the end.
  EXPECT_EQ(InsertBeforeBodyEnd("<body><p>&lt;/body&gt;</p></BODY></html>", "<s>"),
            "<body><p>&lt;/body&gt;</p><s></BODY></html>");
  EXPECT_EQ(InsertBeforeBodyEnd("<p>a</body><p>b</body>", "<s>"), "<p>a</body><p>b<s></body>");
  EXPECT_EQ(InsertBeforeBodyEnd("fragment", "<s>"), "fragment<s>");
}

TEST(FileServerTest, ChoosesCompanionsAndRevalidates) {
  TempDir dir;
  WriteText(dir / "site/style.css", "body{}");
  WriteText(dir / "site/style.css.gz", "gz");
  WriteText(dir / "site/style.css.br", "br");
  WriteText(dir / "site/index.html", "<body>home</body>");
  WriteText(dir / "site/index.html.gz", "gz");
  FileServer files(RealPath(dir / "site"));
  // The second field is a tag for the inserted script; a page's ETag changes with it.
  HtmlInsert insert{"<script></script>", "g1"};
  auto header = [](const FileReply& reply, const std::string& name) {
    for (const auto& [key, value] : reply.headers) {
      if (key == name) return value;
    }
    return std::string("(none)");
  };

  // With both encodings accepted, the .br companion wins; the size is its 2 bytes, while the
  // content type follows the .css name.
  FileReply br = files.Respond({"/style.css", "gzip, br", ""}, insert);
  EXPECT_EQ(header(br, "Content-Encoding"), "br");
  EXPECT_EQ(br.content_type, "text/css; charset=utf-8");
  EXPECT_EQ(br.size, 2);
  EXPECT_EQ(header(br, "Vary"), "Accept-Encoding");
  FileReply gz = files.Respond({"/style.css", "gzip", ""}, insert);
  EXPECT_EQ(header(gz, "Content-Encoding"), "gzip");
  FileReply plain = files.Respond({"/style.css", "", ""}, insert);
  EXPECT_EQ(header(plain, "Content-Encoding"), "(none)");
  EXPECT_EQ(plain.size, 6);
  EXPECT_NE(header(plain, "ETag"), header(br, "ETag"));
  // The third request field carries the ETag back; a match answers 304 with no file in the reply.
  FileReply again = files.Respond({"/style.css", "", header(plain, "ETag")}, insert);
  EXPECT_EQ(again.status, 304);
  EXPECT_FALSE(again.file);

  // HTML is never sent compressed: it carries the script, and its tag changes with it.
  FileReply page = files.Respond({"/", "gzip", ""}, insert);
  // The script goes in before </body> even though gzip was accepted and index.html.gz exists.
  EXPECT_EQ(page.body, "<body>home<script></script></body>");
  EXPECT_EQ(header(page, "Content-Encoding"), "(none)");
  EXPECT_EQ(files.Respond({"/", "", header(page, "ETag")}, insert).status, 304);
  // Same page with a new script tag, g2: the old ETag no longer matches, and the page is sent with
  // 200.
  EXPECT_EQ(files.Respond({"/", "", header(page, "ETag")}, {"<s>", "g2"}).status, 200);

  // A companion older than its file is left from a build that compressed it; the file
  // changed since.
  struct timespec long_ago[2] = {{0, UTIME_OMIT}, {1000, 0}};
  // Sets only the modification time, to 1000 seconds after the epoch, and leaves the access time;
  // the .br is now older than style.css, so gzip is picked.
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "site/style.css.br").c_str(), long_ago, 0), 0);
  EXPECT_EQ(header(files.Respond({"/style.css", "gzip, br", ""}, insert), "Content-Encoding"),
            "gzip");

  FileReply missing = files.Respond({"/nothing", "", ""}, insert);
  EXPECT_EQ(missing.status, 404);
  // Once 404.html exists, its content becomes the not-found body, with the script inserted.
  WriteText(dir / "site/404.html", "<body>lost</body>");
  EXPECT_EQ(files.Respond({"/nothing", "", ""}, insert).body, "<body>lost<script></script></body>");
}

TEST(FileServerTest, AnswersOneRangeOfAFileAndWholePages) {
  TempDir dir;
  WriteText(dir / "site/data.bin", "0123456789");
  WriteText(dir / "site/page.html", "<body>page</body>");
  FileServer files(RealPath(dir / "site"));
  HtmlInsert insert{"<s>", "g1"};
  // The fourth request field is the Range header.
  auto range = [&](const std::string& path, const std::string& header) {
    return files.Respond({path, "", "", header}, insert);
  };
  auto header = [](const FileReply& reply, const std::string& name) {
    for (const auto& [key, value] : reply.headers) {
      if (key == name) return value;
    }
    return std::string("(none)");
  };

  // On the 10-byte file, bytes=4- gives offset 4 and size 10 - 4 = 6, with a Content-Range ending
  // at byte 9.
  FileReply part = range("/data.bin", "bytes=4-");
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(header(part, "Content-Range"), "bytes 4-9/10");
  EXPECT_EQ(std::make_pair(part.offset, part.size), std::make_pair(off_t{4}, off_t{6}));
  // A start equal to the size is unsatisfiable: the reply is 416, its Content-Range gives the size
  // alone, and it has no file.
  FileReply past = range("/data.bin", "bytes=10-");
  EXPECT_EQ(past.status, 416);
  EXPECT_EQ(header(past, "Content-Range"), "bytes */10");
  EXPECT_FALSE(past.file);
  FileReply several = range("/data.bin", "bytes=0-,0-,0-");
  EXPECT_EQ(std::make_tuple(several.status, several.offset, several.size),
            std::make_tuple(200, off_t{0}, off_t{10}));
  // A page is built in memory with the script: always whole.
  FileReply page = range("/page.html", "bytes=2-4");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<body>page<s></body>");
}

}  // namespace
}  // namespace quorvel::serve
