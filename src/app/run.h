// The phases of one run, on the main thread.
#pragma once

#include <string>

#include "config/path_config.h"

namespace quorvel::app {

// Strictly in order: templates directory, content tree, pages, assets, web server
// configuration, and the wait for the jobs. Failures end the process.
void Run(const std::string& in_dir, const std::string& out_dir,
         const config::PathConfig& default_path_config);

}  // namespace quorvel::app
