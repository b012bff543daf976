/*
 * Tests for sitemap generation. PageURL turns an output path into a page address, and CheckBaseURL
 * accepts only absolute http or https bases. SitemapXml lays out a single sitemap document, and
 * WriteSitemap splits a larger page list into numbered parts listed under an index file. The last
 * test writes through worker jobs, so it runs in a child process and waits for those jobs before
 * reading the files.
 */
#include "output/sitemap.h"

#include <gtest/gtest.h>

#include <vector>

#include "config/global_config.h"
#include "jobm/jobm.h"
#include "logger/logger.h"
#include "tests/support/temp_dir.h"

namespace quorvel::output {
namespace {

// The configuration of the run the tests stand for.
config::GlobalConfig site_config;

TEST(Sitemap, AddressesOfPages) {
  // A page named exactly index.html becomes its directory's address. Base and path are joined with
  // one slash whether or not the base ends in one.
  EXPECT_EQ(PageURL("https://e.org", "index.html"), "https://e.org/");
  EXPECT_EQ(PageURL("https://e.org/", "a/index.html"), "https://e.org/a/");
  // Spaces in the path are percent-encoded as %20.
  EXPECT_EQ(PageURL("https://e.org/x/", "a/my page.html"), "https://e.org/x/a/my%20page.html");
  EXPECT_EQ(PageURL("https://e.org", "a/notindex.html"), "https://e.org/a/notindex.html");
}

TEST(Sitemap, BaseAddressMustBeAbsolute) {
  EXPECT_TRUE(CheckBaseURL("https://example.org"));
  EXPECT_TRUE(CheckBaseURL("http://localhost:8080/site/"));
  // These lack a scheme, have no host, use a scheme other than http or https, contain a space, or
  // stop after the scheme.
  for (const char* bad :
       {"example.org", "/site/", "https:///x", "ftp://e.org", "https://e.org/a b", "https://"}) {
    EXPECT_FALSE(CheckBaseURL(bad)) << bad;
  }
}

TEST(Sitemap, DocumentLayout) {
  // A modification time of 0 becomes the epoch in UTC, while std::nullopt leaves out the lastmod
  // element. "&" is percent-encoded as %26, not written as an XML entity.
  std::vector<SitemapPage> pages = {{"index.html", 0}, {"a&b.html", std::nullopt}};
  EXPECT_EQ(SitemapXml("https://e.org", pages),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
            "  <url>\n    <loc>https://e.org/</loc>\n"
            "    <lastmod>1970-01-01T00:00:00+00:00</lastmod>\n  </url>\n"
            "  <url>\n    <loc>https://e.org/a%26b.html</loc>\n  </url>\n"
            "</urlset>\n");
}

// The protocol allows 50,000 addresses per file; more go into parts behind an index.
TEST(Sitemap, ManyPagesMakeAnIndex) {
  // The writing uses worker threads, so the death test re-runs the test in a new process rather
  // than forking.
  testing::UseWorkersInDeathTests();
  testing::TempDir dir;
  // Everything runs in the child, which ends via logger::EndProcess. The result therefore comes
  // back as exit code 0 plus the "index complete" text on stderr.
  EXPECT_EXIT(
      {
        std::vector<SitemapPage> pages(kSitemapMaxURLs + 1, SitemapPage{"p.html", std::nullopt});
        if (!WriteSitemap(site_config.Compress, dir.path(), "https://e.org", pages)) {
          // Exit code 1 makes EXPECT_EXIT fail when writing cannot start.
          logger::EndProcess(1);
        }
        jobm::Wait();
        std::string index = testing::ReadText(dir.path() + "/sitemap.xml");
        std::string second = testing::ReadText(dir.path() + "/sitemap-2.xml");
        bool ok = index.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sitemapindex") &&
                  index.find("<loc>https://e.org/sitemap-1.xml</loc>") != std::string::npos &&
                  index.find("<loc>https://e.org/sitemap-2.xml</loc>") != std::string::npos &&
                  index.find("sitemap-3.xml") == std::string::npos &&
                  second.find("<url>") == second.rfind("<url>");  // one address left over
        dir.Remove();
        std::fprintf(stderr, ok ? "index complete\n" : "index wrong\n");
        logger::EndProcess(0);
      },
      ::testing::ExitedWithCode(0), "index complete");
}

}  // namespace
}  // namespace quorvel::output
