#include "render/render_template.h"

#include "logger/logger.h"

namespace quorvel::render {

tmpl::Result<std::string> renderTemplate(Site& site, const std::string& name, tree::TreeNode& node,
                                         const tmpl::Map& context) {
  auto parsed = site.engine.Load(name);
  if (!parsed) {
    // Reported as a plain date-stamped line outside the leveled log, with status 2.
    return logger::PlainLineError("could not parse template '" + site.engine.templates_dir() + "/" +
                                      name + "': " + parsed.error().message,
                                  parsed.error());
  }
  const PageScope scope(site, context, &node);
  return tmpl::Execute(*parsed.value(), context, &scope);
}

}  // namespace quorvel::render
