/*
 * Constructs a run's Site with an engine rooted at the input's templates directory and a reader
 * that turns read failures into engine errors holding only the reason; also recovers a filter's
 * page scope and node.
 */
#include "render/site.h"

#include <cerrno>

#include "helper/file_io.h"

namespace quorvel::render {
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

Site::Site(config::GlobalConfig config)
    : Config(std::move(config)), engine(Config.Directories.Input + "/templates") {
  engine.SetFileReader(ReadTemplateFile);
}

const PageScope* ScopeOf(const tmpl::FilterArgs& args) {
  // dynamic_cast gives null both for a null scope and for a scope of another Scope type, so such
  // filters see no page.
  return dynamic_cast<const PageScope*>(args.scope);
}

tree::TreeNode* PageNodeOf(const tmpl::FilterArgs& args) {
  const PageScope* scope = ScopeOf(args);
  return scope ? scope->node : nullptr;
}

}  // namespace quorvel::render
