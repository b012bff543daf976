#include "app/run.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "app/written_pages.h"
#include "collections/collections.h"
#include "config/path_config.h"
#include "filter/filters.h"
#include "filter/script_filters.h"
#include "jobm/jobm.h"
#include "logger/logger.h"
#include "output/assets.h"
#include "output/htaccess.h"
#include "render/process_content.h"
#include "serve/report_writer.h"
#include "webrequest/limits.h"

namespace quorvel::app {
namespace {

// Registered before any template is parsed; anything but "does not exist" counts, so a
// file in its place is reported by the filter loader. Answers whether the site has them.
bool RegisterScriptFilters(render::Site& site) {
  const std::string filters_dir = site.engine.templates_dir() + "/filters";
  struct stat info {};
  if (stat(filters_dir.c_str(), &info) != 0 && errno == ENOENT) return false;
  logger::EndOnError(filter::RegisterFilters(site.engine.filters(), filters_dir));
  return true;
}

}  // namespace

Build::Build(const config::GlobalConfig& config) : site_(config) {
  webrequest::SetLimits(
      webrequest::LimitsFromMiB(config.Remote.MaxJSONMiB, config.Remote.MaxImageMiB));
  if (tmpl::Status registered = filter::RegisterBuiltins(site_.engine.filters()); !registered) {
    logger::P("%s", registered.error().message);
  }
  collections::Install(site_);
  pages_ = std::make_unique<WrittenPages>(site_);
}

Build::~Build() = default;

void Build::Full(bool check) {
  const config::GlobalConfig& config = site_.Config;
  const std::string& in_dir = config.Directories.Input;
  const std::string& out_dir = config.Directories.Output;
  logger::D("reading input directory %s", in_dir);
  const config::PathConfig default_path_config = config::DefaultPathConfig();
  script_filters_ = RegisterScriptFilters(site_);

  root_.Run().InputDir = in_dir;
  root_.Run().OutputDir = out_dir;
  root_.Run().handleCollections = site_.handleCollections;
  // The owner of the steps of the run: a step's failure ends it with the step's line, at
  // ERROR with status 1, the asset copy's at CRITICAL with status 2.
  logger::EndOnError(root_.ReadContentDir(in_dir + "/content", out_dir, "", default_path_config));
  logger::EndOnError(render::ProcessContent(site_, root_));
  Finish(check, [&] {
    if (auto copied = output::ProcessAssets(config); !copied) {
      logger::P("%s", copied.error().message);
    }
    logger::EndOnError(output::CompressAssets(config));
    logger::EndOnError(output::WriteWebserverConfig(config, root_));
  });
}

void Build::Again(const std::vector<std::pair<tree::TreeNode*, std::string>>& pages, bool check) {
  pages_->RenderingAgain();
  for (const auto& [node, name] : pages) {
    logger::EndOnError(render::RenderPage(site_, *node, name));
  }
  Finish(check, {});
}

void Build::Finish(bool check, const std::function<void()>& before_jobs) {
  logger::EndOnError(pages_->WriteSitemap());
  if (before_jobs) before_jobs();
  jobm::Wait();
  // After the jobs, so that processed images count.
  if (check && serve::ReportingToServer()) {
    // Broken links do not fail a build of the server: its pages show them as warnings.
    serve::ReportBrokenLinks(pages_->BrokenLinkWarnings());
  } else if (check && pages_->ReportBrokenLinks() > 0) {
    logger::Exit("the link check found broken links");
  }
}

void Run(const config::GlobalConfig& config, bool check) {
  Build(config).Full(check);
}

}  // namespace quorvel::app
