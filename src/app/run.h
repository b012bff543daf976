// The phases of one run, on the main thread.
#pragma once

#include "config/global_config.h"

namespace quorvel::app {

// One build of the site that `config` describes (its Directories set from the command
// line), with a Site of its own: script filters, content tree, pages, sitemap, assets, web
// server configuration, the wait for the jobs and, with `check`, the link check; strictly
// in that order. Failures end the process; nothing of the run outlives the call, so a
// process may build several sites one after the other.
void Run(const config::GlobalConfig& config, bool check);

}  // namespace quorvel::app
