#include "app/serve_site.h"

#include "config/global_config.h"
#include "logger/logger.h"
#include "serve/serve.h"

namespace quorvel::app {
namespace {

// What a build reads besides config.yml: content/, templates/ and the assets source.
std::vector<std::string> WatchedTrees(const std::string& in_dir,
                                      const config::AssetsConfig& assets) {
  std::vector<std::string> trees = {in_dir + "/content", in_dir + "/templates"};
  if (assets.Action == "copy" && !assets.FromPath.empty()) {
    trees.push_back(assets.FromPath.starts_with('/') ? assets.FromPath
                                                     : in_dir + "/" + assets.FromPath);
  }
  return trees;
}

}  // namespace

int ServeSite(const Flags& flags, const std::string& in_dir, const std::string& out_dir,
              const config::AssetsConfig& assets) {
  serve::Options options;
  options.out_dir = out_dir;
  options.host = flags.bind;
  options.port = flags.port;
  options.watch_trees = WatchedTrees(in_dir, assets);
  options.watch_trees_now = [in_dir]() -> std::optional<std::vector<std::string>> {
    // A config.yml that does not read fails the build, which says why.
    config::GlobalConfig now;
    if (!now.ReadFromFile(in_dir + "/config.yml")) return std::nullopt;
    return WatchedTrees(in_dir, now.Assets);
  };
  options.watch_files = {in_dir + "/config.yml"};
  options.program = "/proc/self/exe";
  // The first build logs as a run without -serve would, progress bars included.
  options.first_build_args = {"quorvel", "-in", in_dir};
  if (!flags.log_level.empty()) {
    options.first_build_args.insert(options.first_build_args.end(), {"-logLevel", flags.log_level});
  }
  if (flags.progress) options.first_build_args.push_back("-progress");
  // Rebuilds show only warnings and errors unless a level was asked for, so that the log
  // shows one line per rebuild.
  options.rebuild_log_level = flags.log_level.empty() ? "warning" : flags.log_level;
  options.build_args = {"quorvel", "-in", in_dir, "-logLevel", options.rebuild_log_level};
  if (flags.check) {
    // Each build checks its links; the pages show the broken ones as warnings.
    options.first_build_args.push_back("-check");
    options.build_args.push_back("-check");
  }
  auto session = serve::Session::Open(options);
  if (!session) logger::Exit("%s", session.error().message);
  // The server's own lines carry no counters; those about a build carry the build's.
  logger::SetPrefix("");
  if (auto served = session.value()->Run(); !served) logger::Exit("%s", served.error().message);
  return 0;
}

}  // namespace quorvel::app
