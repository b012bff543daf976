#include "app/run.h"

#include "app/phases.h"

namespace quorvel::app {

void Run(const std::string& in_dir, const std::string& out_dir,
         const config::PathConfig& default_path_config) {
  SetTemplateDir(in_dir + "/templates");
  BuildContentTree(in_dir + "/content", out_dir, default_path_config);
  ProcessContent();
  ProcessAssets();
  WriteWebserverConfig();
  WaitForJobs();
}

}  // namespace quorvel::app
