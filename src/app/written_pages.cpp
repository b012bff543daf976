#include "app/written_pages.h"

#include <sys/stat.h>

#include <vector>

#include "check/link_check.h"
#include "config/global_config.h"
#include "helper/path_clean.h"
#include "logger/logger.h"
#include "output/sitemap.h"
#include "render/process_content.h"

namespace quorvel::app {
namespace {

std::vector<std::string> html_pages;
std::vector<output::SitemapPage> sitemap_pages;

// A redirect directory is answered by the web server with the redirect, not with its pages.
bool InRedirectDirectory(const tree::TreeNode& node) {
  const auto& go_to = node.Config.This.GoTo;
  return node.root != &node && go_to && !go_to->empty();
}

std::optional<std::int64_t> ModificationTime(const std::string& in_file) {
  struct stat info {};
  if (in_file == "InputString" || stat(in_file.c_str(), &info) != 0) return std::nullopt;
  return info.st_mtim.tv_sec;
}

void Collect(const render::WrittenPage& page) {
  if (!check::IsHtmlPath(page.OutputFile)) return;
  html_pages.push_back(page.OutputFile);
  const auto& sitemap = page.Config.Sitemap;
  if ((sitemap && sitemap->Exclude.value_or(false)) || InRedirectDirectory(page.Node)) return;
  sitemap_pages.push_back({helper::PathBelow(config::Config.Directories.Output, page.OutputFile),
                           ModificationTime(page.InputFile)});
}

}  // namespace

void CollectWrittenPages() {
  render::SetPageObserver(Collect);
}

void WriteSitemap(const std::string& out_dir) {
  const std::string& base_url = config::Config.Sitemap.BaseURL;
  if (base_url.empty()) return;
  output::WriteSitemap(out_dir, base_url, sitemap_pages);
}

std::size_t ReportBrokenLinks(const std::string& out_dir) {
  logger::I("checking the links of %d pages", html_pages.size());
  check::LinkReport report = check::CheckLinks(out_dir, html_pages);
  for (const auto& broken : report.Broken) {
    logger::E("broken link in '%s': '%s': %s", broken.Page, broken.Link, broken.Reason);
  }
  logger::N("checked %d internal links in %d pages, %d broken", report.Links, html_pages.size(),
            report.Broken.size());
  return report.Broken.size();
}

}  // namespace quorvel::app
