// -serve: the development server set up from the command line and the site configuration.
#pragma once

#include <memory>
#include <string>

#include "app/flags.h"
#include "serve/serve.h"

namespace quorvel::app {

// Opens the server for the site of `in_dir` built into `out_dir`, before the first build;
// watches content/, templates/, the assets source and config.yml. Failures end the process.
std::unique_ptr<serve::Session> OpenServer(const Flags& flags, const std::string& in_dir,
                                           const std::string& out_dir);

}  // namespace quorvel::app
