/*
 * Fills a fresh template map with the names every context shares: fnRequest and fnRender, which
 * pass their arguments to the site's functions together with the page node; the configured assets
 * path; and a Timestamp function.
 */
#include "render/context.h"

#include <chrono>

namespace quorvel::render {
namespace {

// Calls the site's function at call time, so contexts made before installation work.
tmpl::Function Bind(Site& site, SiteFunction Site::*fn, tree::TreeNode* page, const char* name) {
  // The lambda captures `site` by reference, so the Site must outlive every context and function
  // made here. `name` is captured as a pointer and must stay valid too, as string literals do.
  return [&site, fn, page, name](std::span<const tmpl::Value> args) -> tmpl::Result<tmpl::Value> {
    const SiteFunction& f = site.*fn;
    if (!f) return tmpl::MakeError(name, std::string(name) + " is not available");
    return f(site, page, args);
  };
}

}  // namespace

std::unique_ptr<tmpl::Map> NewContext(Site& site, tree::TreeNode* page) {
  auto ctx = std::make_unique<tmpl::Map>();
  (*ctx)["fnRequest"] = Bind(site, &Site::RequestFn, page, "fnRequest");
  (*ctx)["fnRender"] = Bind(site, &Site::RenderFn, page, "fnRender");
  (*ctx)["AssetsPath"] = site.Config.Assets.ToPath;
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  (*ctx)["Timestamp"] =
      tmpl::Function([now](std::span<const tmpl::Value>) -> tmpl::Result<tmpl::Value> {
        return tmpl::Value(now);
      });
  return ctx;
}

}  // namespace quorvel::render
