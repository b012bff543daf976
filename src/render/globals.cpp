#include "render/globals.h"

#include <cerrno>

#include "helper/file_io.h"

namespace quorvel::render {

const tmpl::Map* CurrentContext = nullptr;
tree::TreeNode* CurrentTreeNode = nullptr;
std::string templateDir;
std::map<std::string, tmpl::TemplatePtr> templateCache;

namespace {

// The engine's error texts give the reason alone, as the system words it.
tmpl::Result<std::string> ReadTemplateFile(const std::string& path) {
  int errnum = 0;
  auto text = helper::ReadFile(path, &errnum);
  if (text) return text;
  if (errnum == EISDIR) return tmpl::Error{"", "is a directory"};
  if (errnum != 0) return tmpl::Error{"", helper::ErrnoText(errnum)};
  return tmpl::Error{"", "not a regular file"};
}

}  // namespace

void SetTemplateDir(const std::string& dir) {
  templateDir = dir;
  tmpl::SetFileReader(ReadTemplateFile);
}

}  // namespace quorvel::render
