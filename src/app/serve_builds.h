// The builds of one build process of -serve: a full build, then, for each change the
// server sends, the pages that change lets it render again alone (page_records.h), until a
// change needs a full build, which the server starts in a new process.
#pragma once

#include "config/global_config.h"

namespace quorvel::app {

// Builds the site that `config` describes and answers the exit status once the server
// stops or a change needs a full build. Failures end the process, as in any run.
int ServeBuilds(const config::GlobalConfig& config, bool check);

}  // namespace quorvel::app
