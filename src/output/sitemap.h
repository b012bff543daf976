// sitemap.xml (sitemaps.org protocol 0.9): the address of every written HTML page, with the
// modification time of its source, for search engines. Written when `Sitemap.BaseURL` is set
// in the site's config.yml.
//
// Main thread, after the pages are written; the compression of the files is queued like that
// of any other output file. A file that cannot be written is answered as "could not write to
// output file '%s' (Error: %s)", which ends the run (status 1).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/global_config.h"
#include "helper/result.h"

namespace quorvel::output {

// One file in sitemap.xml holds at most this many addresses; more make a sitemap index.
inline constexpr std::size_t kSitemapMaxURLs = 50000;

struct SitemapPage {
  std::string Path;  // below the output directory, "/"-separated; index.html stands for "dir/"
  std::optional<std::int64_t> LastModified;  // seconds since the epoch; none: no <lastmod>
};

// Fails unless `base_url` is an absolute http:// or https:// address without blanks.
helper::Status CheckBaseURL(std::string_view base_url);

// The address of `path` below `base_url` (a "/" is put between them when missing),
// percent-encoded; "a/index.html" becomes "a/".
std::string PageURL(std::string_view base_url, std::string_view path);

// A <urlset> document of `pages`.
std::string SitemapXml(std::string_view base_url, std::span<const SitemapPage> pages);

// Writes sitemap.xml into `out_dir`: the pages themselves, or, above kSitemapMaxURLs, an
// index of sitemap-1.xml, sitemap-2.xml, ... that hold them; their companions as `compress`
// says.
[[nodiscard]] helper::Status WriteSitemap(const config::CompressConfig& compress,
                                          const std::string& out_dir, std::string_view base_url,
                                          std::span<const SitemapPage> pages);

}  // namespace quorvel::output
