#include "app/serve_site.h"

#include "config/global_config.h"

namespace quorvel::app {

std::unique_ptr<serve::Session> OpenServer(const Flags& flags, const std::string& in_dir,
                                           const std::string& out_dir) {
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
  // A rebuild is this program again with the same input, without -serve; only warnings and
  // errors unless a level was asked for, so that the log shows one line per rebuild.
  options.program = "/proc/self/exe";
  options.build_args = {"quorvel", "-in", in_dir, "-logLevel",
                        flags.log_level.empty() ? "warning" : flags.log_level};
  return serve::Session::Open(options);
}

}  // namespace quorvel::app
