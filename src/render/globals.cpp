#include "render/globals.h"

namespace quorvel::render {

const tmpl::Map* CurrentContext = nullptr;
tree::TreeNode* CurrentTreeNode = nullptr;
std::string templateDir;
std::map<std::string, tmpl::TemplatePtr> templateCache;

void SetTemplateDir(const std::string& dir) {
  templateDir = dir;
}

}  // namespace quorvel::render
