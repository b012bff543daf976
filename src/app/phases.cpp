#include "app/phases.h"

#include "progress/progress.h"

namespace quorvel::app {

void SetTemplateDir(const std::string& dir) {}

void BuildContentTree(const std::string& input_base, const std::string& output_base,
                      const config::PathConfig& defaults) {}

void ProcessContent() {}

void ProcessAssets() {}

void WriteWebserverConfig() {}

void WaitForJobs() {
  progress::Stop();
}

void RegisterFilters(const std::string& dir) {}

}  // namespace quorvel::app
