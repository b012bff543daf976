#include "render/render_template.h"

#include <unistd.h>

#include <ctime>

#include "logger/logger.h"

namespace quorvel::render {
namespace {

// A template that does not parse is reported as a plain date-stamped line on standard
// error, outside the leveled log, and ends the run with status 2.
[[noreturn]] void ParseFailure(const std::string& file, const std::string& error) {
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
  std::string line =
      std::string(stamp) + "could not parse template '" + file + "': " + error + "\n";
  // One write, so the line cannot interleave with log lines of worker threads.
  [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
  logger::EndProcess(2);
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
