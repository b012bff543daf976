#include "render/context.h"

#include <chrono>

#include "config/global_config.h"
#include "render/globals.h"

namespace quorvel::render {

tmpl::Function RequestFn;
tmpl::Function RenderFn;

namespace {

// Calls the installed function at call time, so contexts made before installation work.
tmpl::Function Forward(tmpl::Function& fn, const char* name) {
  return [&fn, name](std::span<const tmpl::Value> args) -> tmpl::Result<tmpl::Value> {
    if (!fn) return tmpl::MakeError(name, std::string(name) + " is not available");
    return fn(args);
  };
}

}  // namespace

std::unique_ptr<tmpl::Map> NewContext() {
  auto ctx = std::make_unique<tmpl::Map>();
  (*ctx)["fnRequest"] = Forward(RequestFn, "fnRequest");
  (*ctx)["fnRender"] = Forward(RenderFn, "fnRender");
  (*ctx)["AssetsPath"] = config::Config.Assets.ToPath;
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  (*ctx)["Timestamp"] =
      tmpl::Function([now](std::span<const tmpl::Value>) -> tmpl::Result<tmpl::Value> {
        return tmpl::Value(now);
      });
  CurrentContext = ctx.get();
  return ctx;
}

}  // namespace quorvel::render
