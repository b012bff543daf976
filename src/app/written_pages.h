// The pages a run writes, collected for the sitemap and the link check (-check), and the
// steps that use them. Main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/link_check.h"
#include "config/global_config.h"
#include "helper/result.h"
#include "output/sitemap.h"
#include "render/site.h"
#include "serve/build_report.h"

namespace quorvel::app {

class WrittenPages {
 public:
  // Starts collecting the pages the page loop of `site` writes; before the tree is
  // processed. Collects while both live.
  explicit WrittenPages(render::Site& site);
  WrittenPages(const WrittenPages&) = delete;
  WrittenPages& operator=(const WrittenPages&) = delete;

  // From now on a page written again takes the place of its earlier entry instead of
  // being added (a build of -serve rendering pages again).
  void RenderingAgain();

  // Writes sitemap.xml when the site's config.yml sets Sitemap.BaseURL (see
  // output::WriteSitemap for its failure).
  [[nodiscard]] helper::Status WriteSitemap() const;

  // Checks the links of the collected HTML pages and logs one ERROR line per broken link;
  // answers how many are broken.
  std::size_t ReportBrokenLinks() const;

  // Checks the links for a build of -serve, which hands them to the server; logs the
  // summary as ReportBrokenLinks does.
  std::vector<serve::LinkWarning> BrokenLinkWarnings() const;

 private:
  void Collect(const render::WrittenPage& page);
  // The link check with its log lines; `each` is called for every broken link.
  check::LinkReport CheckLinks(const std::function<void(const check::BrokenLink&)>& each) const;

  const config::GlobalConfig& config_;
  std::vector<std::string> html_pages_;
  std::vector<output::SitemapPage> sitemap_pages_;
  // With RenderingAgain: the place of each output file in the lists above.
  bool again_ = false;
  std::unordered_map<std::string, size_t> sitemap_index_;
};

}  // namespace quorvel::app
