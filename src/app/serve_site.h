// -serve: the development server set up from the command line and the site configuration.
#pragma once

#include <string>

#include "app/flags.h"
#include "config/global_config.h"

namespace quorvel::app {

// Serves the site of `in_dir` built into `out_dir` until SIGINT or SIGTERM and answers the
// exit status; watches content/, templates/, the assets source and config.yml. Every build
// runs as this program again without -serve. Start-up failures are logged and end the
// process with status 1. `assets` says where the assets come from, to watch them.
int ServeSite(const Flags& flags, const std::string& in_dir, const std::string& out_dir,
              const config::AssetsConfig& assets);

}  // namespace quorvel::app
