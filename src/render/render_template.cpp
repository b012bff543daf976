#include "render/render_template.h"

#include "logger/logger.h"

namespace quorvel::render {
namespace {

// A template that does not parse is reported as a plain date-stamped line on standard
// error, outside the leveled log, and ends the run with status 2.
[[noreturn]] void ParseFailure(const std::string& file, const std::string& error) {
  logger::EndWithPlainLine("could not parse template '" + file + "': " + error, 2);
}

}  // namespace

tmpl::Result<std::string> renderTemplate(Site& site, const std::string& name, tree::TreeNode& node,
                                         const tmpl::Map& context) {
  auto parsed = site.engine.Load(name);
  if (!parsed) ParseFailure(site.engine.templates_dir() + "/" + name, parsed.error().message);
  const PageScope scope(site, context, &node);
  return tmpl::Execute(*parsed.value(), context, &scope);
}

}  // namespace quorvel::render
