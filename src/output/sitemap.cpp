/*
 * Turns a list of written pages into sitemaps.org XML. One <urlset> file holds up to
 * kSitemapMaxURLs pages; beyond that, numbered part files are written first and sitemap.xml
 * becomes an index of them. Every written file is then handed to handleCompression.
 */
#include "output/sitemap.h"

#include <ctime>

#include <fmt/format.h>

#include "helper/url.h"
#include "helper/write_if_changed.h"
#include "logger/logger.h"
#include "output/compress.h"
#include "tmpl/escape.h"

namespace quorvel::output {
namespace {

constexpr std::string_view kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr std::string_view kNamespace = "http://www.sitemaps.org/schemas/sitemap/0.9";

// W3C datetime in UTC, as the protocol asks for <lastmod>.
std::string W3cTime(std::int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  // gmtime_r converts to UTC and is thread-safe; 0 seconds gives "1970-01-01T00:00:00+00:00".
  gmtime_r(&t, &utc);
  return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}+00:00", utc.tm_year + 1900,
                     utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::string WithSlash(std::string_view base_url) {
  std::string base(base_url);
  if (!base.ends_with('/')) base += '/';
  return base;
}

helper::Status WriteOutput(const config::CompressConfig& compress, const std::string& file,
                           std::string text) {
  logger::N("writing sitemap: %s", file);
  if (auto written = helper::WriteFileIfChanged(file, text, 0644); !written) {
    return helper::FailWith(written.error(), "could not write to output file '%s'", file);
  }
  // Compression is requested only after the plain file was written successfully.
  handleCompression(compress, file, std::move(text));
  return {};
}

}  // namespace

helper::Status CheckBaseURL(std::string_view base_url) {
  std::string_view rest = base_url;
  if (rest.starts_with("https://")) {
    rest.remove_prefix(8);
  } else if (rest.starts_with("http://")) {
    rest.remove_prefix(7);
  } else {
    return helper::Fail("it must begin with http:// or https://");
  }
  if (rest.empty() || rest[0] == '/') return helper::Fail("it names no host");
  for (unsigned char c : base_url) {
    // The whole address is scanned, scheme included; bytes from 0x80 up pass.
    if (c <= ' ' || c == 0x7f) return helper::Fail("it must not hold blanks or control characters");
  }
  return {};
}

std::string PageURL(std::string_view base_url, std::string_view path) {
  // Only the exact name "index.html" or a "/index.html" ending is shortened; "xindex.html" stays
  // as it is.
  if (path == "index.html") {
    path = {};
  } else if (path.ends_with("/index.html")) {
    path.remove_suffix(std::string_view("index.html").size());
  }
  return WithSlash(base_url) + helper::PercentEncodePath(path);
}

std::string SitemapXml(std::string_view base_url, std::span<const SitemapPage> pages) {
  std::string xml = fmt::format("{}<urlset xmlns=\"{}\">\n", kHeader, kNamespace);
  for (const auto& page : pages) {
    // The address is escaped because "&" or "<" in it would break the XML.
    xml += "  <url>\n    <loc>" + tmpl::EscapeHtml(PageURL(base_url, page.Path)) + "</loc>\n";
    if (page.LastModified) xml += "    <lastmod>" + W3cTime(*page.LastModified) + "</lastmod>\n";
    xml += "  </url>\n";
  }
  return xml + "</urlset>\n";
}

helper::Status WriteSitemap(const config::CompressConfig& compress, const std::string& out_dir,
                            std::string_view base_url, std::span<const SitemapPage> pages) {
  if (pages.size() <= kSitemapMaxURLs) {
    return WriteOutput(compress, out_dir + "/sitemap.xml", SitemapXml(base_url, pages));
  }
  std::string index = fmt::format("{}<sitemapindex xmlns=\"{}\">\n", kHeader, kNamespace);
  // For 120000 pages, this loop writes sitemap-1.xml (0 to 49999), sitemap-2.xml (50000 to 99999)
  // and sitemap-3.xml (20000 pages). The first failure returns at once, and the index, written
  // last, is then never written.
  for (size_t start = 0, part = 1; start < pages.size(); start += kSitemapMaxURLs, ++part) {
    std::string name = fmt::format("sitemap-{}.xml", part);
    const auto part_pages = pages.subspan(start, std::min(kSitemapMaxURLs, pages.size() - start));
    if (auto written =
            WriteOutput(compress, out_dir + "/" + name, SitemapXml(base_url, part_pages));
        !written) {
      return written;
    }
    index += "  <sitemap>\n    <loc>" + tmpl::EscapeHtml(WithSlash(base_url) + name) +
             "</loc>\n  </sitemap>\n";
  }
  return WriteOutput(compress, out_dir + "/sitemap.xml", index + "</sitemapindex>\n");
}

}  // namespace quorvel::output
