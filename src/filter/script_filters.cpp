#include "filter/script_filters.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "helper/file_io.h"
#include "helper/list_dir.h"
#include "helper/result.h"
#include "js/interpreter.h"
#include "logger/logger.h"
#include "progress/progress.h"
#include "render/site.h"
#include "tmpl/filter.h"

namespace quorvel::filter {
namespace {

using tmpl::Value;

// Generous: a filter that runs this long is stuck, and a stuck build helps nobody.
constexpr std::chrono::milliseconds kTimeLimit{10'000};
constexpr std::size_t kMemoryLimit = std::size_t{512} << 20;
// All loads and calls of all script filters together: a filter that takes a little less than
// the limit on every page must not stretch a build into hours.
constexpr std::chrono::milliseconds kTotalTimeLimit{300'000};

struct ScriptFilter {
  std::string path;
  std::unique_ptr<js::Interpreter> interpreter;
};

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether two values are the same for a script: equal scalars and texts, and the very same
// shared list, map, record or function.
bool SameValue(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  if (a.IsList()) return a.list_ptr() == b.list_ptr();
  if (a.IsMap()) return a.map_ptr() == b.map_ptr();
  if (a.IsRecord()) return a.record_ptr() == b.record_ptr();
  if (a.IsFunction()) return &a.AsFunction() == &b.AsFunction();
  return a == b;
}

// The last context handed to the script filters of a run, as a shared value. A page calls
// its filters many times with one context, so the copy is made once per page (while the
// context holds the same entries), and every interpreter then wraps it once rather than per
// call.
struct ContextCopy {
  const tmpl::Map* source = nullptr;
  Value copy;

  // The context of the calling execution; null when it was given none.
  Value Of(const tmpl::FilterArgs& args) {
    const render::PageScope* scope = render::ScopeOf(args);
    if (!scope) return Value();
    const tmpl::Map* context = &scope->context;
    if (context == source && context->size() == copy.AsMap().size() &&
        std::equal(context->begin(), context->end(), copy.AsMap().begin(),
                   [](const auto& a, const auto& b) {
                     return a.first == b.first && SameValue(a.second, b.second);
                   })) {
      return copy;
    }
    source = context;
    copy = Value(tmpl::Map(*context));
    return copy;
  }
};

tmpl::Result<Value> CallScript(const ScriptFilter& filter, ContextCopy& contexts,
                               const tmpl::FilterArgs& args) {
  Value context = contexts.Of(args);
  js::Property props[] = {{"context", context}};
  Value call_args[] = {args.input, args.param ? *args.param : Value()};
  auto result = filter.interpreter->Call(
      std::span<const js::Property>(props, context.IsNull() ? 0 : 1), call_args);
  // Not an error of the template: the run ends with the script's own message.
  if (!result) {
    return helper::FailWith(result.error(),
                            "error in javascript file '%s' while calling returned function",
                            filter.path);
  }
  return std::move(result).value();
}

}  // namespace

tmpl::Status RegisterFilters(tmpl::FilterRegistry& registry, const std::string& dir) {
  std::vector<helper::DirEntry> entries;
  if (helper::Status listed = helper::ListDir(dir, entries); !listed) {
    return helper::FailWith(listed.error(), "could not read from template filters dir '%s'", dir);
  }
  auto budget = std::make_shared<js::TimeBudget>(kTotalTimeLimit);
  auto contexts = std::make_shared<ContextCopy>();
  for (const helper::DirEntry& entry : entries) {
    const std::string& name = entry.name;
    const std::string path = dir + "/" + name;
    if (IsDirectory(path)) continue;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.compare(dot, std::string::npos, ".js") != 0) continue;
    const std::string filter_name = name.substr(0, dot);
    logger::D("trying to register filter from: %s", path);

    js::Options options;
    options.time_limit = kTimeLimit;
    options.memory_limit = kMemoryLimit;
    options.budget = budget;
    // Modules come from the filters directory only: scripts get no access to other files.
    options.module_root = dir;
    // Console lines go to standard output above the progress bars, not under a redraw.
    options.console = [](std::string_view line) { progress::Print(std::string(line) + "\n"); };
    // Regular files only: a FIFO among the modules must not stop the run.
    options.read_file = [](const std::string& file) { return helper::ReadFile(file); };
    auto created = js::Interpreter::Create(std::move(options));
    if (!created) return helper::FailWith(created.error(), "error in javascript vm for '%s'", path);
    // Lives as long as the filter registered for it.
    auto filter = std::make_shared<ScriptFilter>(ScriptFilter{path, std::move(created).value()});
    if (tmpl::Status loaded = filter->interpreter->Load(path); !loaded) {
      return helper::FailWith(loaded.error(), "error in javascript vm for '%s'", path);
    }
    if (!filter->interpreter->EntryIsFunction()) {
      return helper::Failf("%s does not contain a function code", path);
    }
    tmpl::Status added =
        registry.Add(filter_name, [filter, contexts](const tmpl::FilterArgs& args) {
          return CallScript(*filter, *contexts, args);
        });
    if (!added) {
      return helper::Aborting(
          helper::FailWith(added.error(), "could not register filter from '%s'", path));
    }
  }
  return {};
}

}  // namespace quorvel::filter
