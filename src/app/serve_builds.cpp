/*
 * Runs a full build, then renders again only the pages each change from the server touches,
 * reporting each build's end. It returns 0 once changes stop or a change cannot be handled by a
 * partial build.
 */
#include "app/serve_builds.h"

#include "app/page_records.h"
#include "app/run.h"
#include "logger/logger.h"
#include "progress/progress.h"
#include "serve/report_writer.h"

namespace quorvel::app {

int ServeBuilds(const config::GlobalConfig& config, bool check) {
  Build build(config);
  PageRecords records(build.site());
  build.Full(check);
  records.Seal(build.root(), build.script_filters());
  logger::N("done");
  serve::ReportBuildEnd();
  while (auto changes = serve::NextChanges()) {
    auto pages = records.PagesFor(changes->paths);
    if (!pages) {
      serve::ReportNeedsFullBuild();
      return 0;
    }
    // Each change carries the log level for its own rebuild.
    logger::SetLogLevel(changes->log_level);
    progress::ResetCounters();
    build.Again(*pages, check);
    if (!records.SameAsRecorded()) {
      // What the pages wrote goes with the staging directory, which the server makes anew.
      serve::ReportNeedsFullBuild();
      return 0;
    }
    logger::N("done");
    serve::ReportBuildEnd();
  }
  return 0;
}

}  // namespace quorvel::app
