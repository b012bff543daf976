#include "render/render_template.h"

#include <unistd.h>

#include <ctime>

#include "logger/logger.h"
#include "render/globals.h"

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

tmpl::Result<std::string> renderTemplate(const std::string& name, tree::TreeNode& node,
                                         const tmpl::Map& context) {
  CurrentContext = &context;
  CurrentTreeNode = &node;
  const std::string file = templateDir + "/" + name;
  auto it = templateCache.find(file);
  if (it == templateCache.end()) {
    auto parsed = tmpl::ParseFile(file, templateDir);
    if (!parsed) ParseFailure(file, parsed.error().message);
    it = templateCache.emplace(file, std::move(parsed).value()).first;
  }
  return tmpl::Execute(*it->second, context);
}

}  // namespace quorvel::render
