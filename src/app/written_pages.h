// The pages a run writes, collected for the sitemap and the link check (-check), and the
// steps that use them. Main thread.
#pragma once

#include <string>

namespace quorvel::app {

// Starts collecting the pages the page loop writes; before the tree is processed.
void CollectWrittenPages();

// Writes sitemap.xml when the site's config.yml sets Sitemap.BaseURL.
void WriteSitemap(const std::string& out_dir);

// Checks the links of the collected HTML pages and logs one ERROR line per broken link;
// answers how many are broken.
std::size_t ReportBrokenLinks(const std::string& out_dir);

}  // namespace quorvel::app
