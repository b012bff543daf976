// Builds the sites named on the command line (input and output directory, pairs) one after
// the other in this one process, each as the program builds one.
#include <cstdio>
#include <string>

#include "app/run.h"
#include "app/startup.h"
#include "helper/path_clean.h"
#include "logger/logger.h"
#include "plugin/plugin.h"
#include "progress/progress.h"

int main(int argc, char** argv) {
  using namespace quorvel;
  if (argc < 3 || argc % 2 != 1) {
    std::fputs("usage: two_builds <in> <out> [<in> <out>]...\n", stderr);
    return 2;
  }
  progress::updateLoggerPrefix();
  plugin::SetFailureHandler([](const std::string& message) { logger::Exit("%s", message); });
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string in_dir = helper::CleanPath(argv[i]);
    const std::string out_dir = helper::CleanPath(argv[i + 1]);
    app::Run(app::ReadSiteConfig(in_dir, out_dir), /*check=*/false);
  }
  logger::N("done");
  logger::EndProcess(0);
}
