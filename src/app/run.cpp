#include "app/run.h"

#include "app/written_pages.h"
#include "jobm/jobm.h"
#include "output/assets.h"
#include "output/htaccess.h"
#include "render/globals.h"
#include "render/process_content.h"
#include "tree/tree_node.h"

namespace quorvel::app {
namespace {

// The content tree of the run; lives until the process ends (never destroyed while jobs
// may still run).
tree::TreeNode* content_root = nullptr;

}  // namespace

void Run(const std::string& in_dir, const std::string& out_dir,
         const config::PathConfig& default_path_config) {
  render::SetTemplateDir(in_dir + "/templates");
  content_root = new tree::TreeNode();
  content_root->ReadContentDir(in_dir + "/content", out_dir, "", default_path_config);
  CollectWrittenPages();
  render::ProcessContent(*content_root);
  WriteSitemap(out_dir);
  output::ProcessAssets();
  output::WriteWebserverConfig(*content_root);
  jobm::Wait();
}

}  // namespace quorvel::app
