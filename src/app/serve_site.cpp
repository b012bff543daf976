#include "app/serve_site.h"

#include "config/global_config.h"
#include "logger/logger.h"
#include "serve/serve.h"

namespace quorvel::app {

int ServeSite(const Flags& flags, const std::string& in_dir, const std::string& out_dir) {
  serve::Options options;
  options.out_dir = out_dir;
  options.host = flags.bind;
  options.port = flags.port;
  options.watch_trees = {in_dir + "/content", in_dir + "/templates"};
  const config::AssetsConfig& assets = config::Config.Assets;
  if (assets.Action == "copy" && !assets.FromPath.empty()) {
    options.watch_trees.push_back(
        assets.FromPath.starts_with('/') ? assets.FromPath : in_dir + "/" + assets.FromPath);
  }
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
  options.build_args = {"quorvel", "-in", in_dir, "-logLevel",
                        flags.log_level.empty() ? "warning" : flags.log_level};
  if (flags.check) {
    // Each build checks its links; the pages show the broken ones as warnings.
    options.first_build_args.push_back("-check");
    options.build_args.push_back("-check");
  }
  std::unique_ptr<serve::Session> session = serve::Session::Open(options);
  // The server's own lines carry no counters; those about a build carry the build's.
  logger::SetPrefix("");
  return session->Run();
}

}  // namespace quorvel::app
