/*
 * Thin forwards from the steps of a run to the folders that own them. The only state is the
 * content root that BuildContentTree allocates; ProcessContent and WriteWebserverConfig
 * dereference it, so BuildContentTree must run before either.
 */
#include "app/phases.h"

#include <memory>

#include "collections/collections.h"
#include "filter/filters.h"
#include "filter/script_filters.h"
#include "jobm/jobm.h"
#include "output/assets.h"
#include "output/htaccess.h"
#include "render/globals.h"
#include "render/process_content.h"
#include "tree/tree_node.h"

namespace quorvel::app {
namespace {

// The content tree of the run; lives until the process ends.
tree::TreeNode* content_root = nullptr;

}  // namespace

void InstallCollections() {
  collections::Install();
}

void RegisterProgramFilters() {
  filter::RegisterBuiltins();
}

void SetTemplateDir(const std::string& dir) {
  render::SetTemplateDir(dir);
}

void BuildContentTree(const std::string& input_base, const std::string& output_base,
                      const config::PathConfig& defaults) {
  content_root = new tree::TreeNode();
  content_root->ReadContentDir(input_base, output_base, "", defaults);
}

// Dereferences content_root, which stays null until BuildContentTree has run.
void ProcessContent() {
  render::ProcessContent(*content_root);
}

void ProcessAssets() {
  output::ProcessAssets();
}

void WriteWebserverConfig() {
  output::WriteWebserverConfig(*content_root);
}

void WaitForJobs() {
  jobm::Wait();
}

void RegisterFilters(const std::string& dir) {
  filter::RegisterFilters(dir);
}

}  // namespace quorvel::app
