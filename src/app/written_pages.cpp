/*
 * Gathers pages through a page observer of the site: the HTML output files go to the link check,
 * and sitemap entries are kept for pages that are neither excluded nor inside a redirect
 * directory. After RenderingAgain, a page written again replaces its sitemap entry, matched by
 * output path, instead of adding one. WriteSitemap, ReportBrokenLinks and BrokenLinkWarnings then
 * read these lists; the two link reports differ only in what they do with each broken link.
 */
#include "app/written_pages.h"

#include <sys/stat.h>

#include <vector>

#include "check/link_check.h"
#include "helper/path_clean.h"
#include "logger/logger.h"
#include "output/sitemap.h"

namespace quorvel::app {
namespace {

// A redirect directory is answered by the web server with the redirect, not with its pages.
bool InRedirectDirectory(const tree::TreeNode& node) {
  const auto& go_to = node.Config.This.GoTo;
  // The root itself never counts as a redirect directory, even with GoTo set; an empty GoTo is no
  // redirect.
  return node.root != &node && go_to && !go_to->empty();
}

std::optional<std::int64_t> ModificationTime(const std::string& in_file) {
  struct stat info {};
  // A page from "InputString", or from a file that cannot be stat'ed, gets no modification time;
  // only whole seconds are kept.
  if (in_file == "InputString" || stat(in_file.c_str(), &info) != 0) return std::nullopt;
  return info.st_mtim.tv_sec;
}

}  // namespace

WrittenPages::WrittenPages(render::Site& site) : config_(site.Config) {
  // The observer captures this, so the object must outlive the site's page loop, which is why
  // copying is deleted.
  site.page_observers.push_back([this](const render::WrittenPage& page) { Collect(page); });
}

void WrittenPages::RenderingAgain() {
  if (again_) return;
  again_ = true;
  // The index is built once, from the entries collected up to the first call.
  for (size_t i = 0; i < sitemap_pages_.size(); ++i) sitemap_index_[sitemap_pages_[i].Path] = i;
}

void WrittenPages::Collect(const render::WrittenPage& page) {
  if (!check::IsHtmlPath(page.OutputFile)) return;
  // A page rendered again keeps its output file, or the build is done anew in full.
  if (!again_) html_pages_.push_back(page.OutputFile);
  const auto& sitemap = page.Config.Sitemap;
  if ((sitemap && sitemap->Exclude.value_or(false)) || InRedirectDirectory(page.Node)) return;
  output::SitemapPage entry{helper::PathBelow(config_.Directories.Output, page.OutputFile),
                            ModificationTime(page.InputFile)};
  if (auto found = sitemap_index_.find(entry.Path); again_ && found != sitemap_index_.end()) {
    sitemap_pages_[found->second] = std::move(entry);
    return;
  }
  sitemap_pages_.push_back(std::move(entry));
}

helper::Status WrittenPages::WriteSitemap() const {
  const std::string& base_url = config_.Sitemap.BaseURL;
  // Without a BaseURL nothing is written and the result is success.
  if (base_url.empty()) return {};
  return output::WriteSitemap(config_.Compress, config_.Directories.Output, base_url,
                              sitemap_pages_);
}

check::LinkReport WrittenPages::CheckLinks(
    const std::function<void(const check::BrokenLink&)>& each) const {
  logger::I("checking the links of %d pages", html_pages_.size());
  check::LinkReport report = check::CheckLinks(config_.Directories.Output, html_pages_);
  for (const auto& broken : report.Broken) each(broken);
  logger::N("checked %d internal links in %d pages, %d broken", report.Links, html_pages_.size(),
            report.Broken.size());
  return report;
}

std::size_t WrittenPages::ReportBrokenLinks() const {
  return CheckLinks([](const check::BrokenLink& broken) {
           logger::E("broken link in '%s': '%s': %s", broken.Page, broken.Link, broken.Reason);
         })
      .Broken.size();
}

std::vector<serve::LinkWarning> WrittenPages::BrokenLinkWarnings() const {
  std::vector<serve::LinkWarning> warnings;
  CheckLinks([&](const check::BrokenLink& broken) {
    warnings.push_back({broken.Page, broken.Link, broken.Reason});
  });
  return warnings;
}

}  // namespace quorvel::app
