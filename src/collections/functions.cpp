#include "collections/functions.h"

#include <algorithm>
#include <memory>

#include "collections/collections.h"
#include "webrequest/get_json.h"

namespace quorvel::collections {

tmpl::Result<tmpl::Value> RequestFn(render::Site& site, tree::TreeNode*,
                                    std::span<const tmpl::Value> args) {
  if (args.empty()) return tmpl::MakeError("fnRequest", "fnRequest needs a url");
  auto doc = webrequest::GetJSON(site.web, args[0].ToString());
  // A failing fetch ends the run with its own (final) line, not as an error of the template.
  if (!doc) return doc.error();
  return std::move(doc).value();
}

tmpl::Result<tmpl::Value> RenderFn(render::Site&, tree::TreeNode* page,
                                   std::span<const tmpl::Value> args) {
  if (args.size() < 3) {
    return tmpl::MakeError(
        "fnRender", "fnRender needs at least 3 arguments, got " + std::to_string(args.size()));
  }
  // Collection texts belong to no page: attaching the page to the one rendering meanwhile
  // (fnRender expanding collections) would put it in the wrong place.
  if (!page) {
    return tmpl::MakeError("fnRender", "fnRender can only be called while a page is rendered");
  }
  const std::string key = args.size() > 3 ? args[3].ToString() : std::string();
  const std::string body = args.size() > 4 ? args[4].ToString() : std::string();
  const std::string tpl = args[0].ToString();
  const std::string sub_dir = args[1].ToString();
  // The sub-directory may come from remote data, and its input path is opened as it is
  // (for its config.yml): no ".." element may take it out of the node's directory.
  for (size_t start = 0; start <= sub_dir.size();) {
    size_t end = std::min(sub_dir.find('/', start), sub_dir.size());
    if (sub_dir.compare(start, end - start, "..") == 0) {
      return tmpl::MakeError("fnRender",
                             "fnRender sub-directory '" + sub_dir + "' goes back via ..");
    }
    start = end + 1;
  }
  tree::TreeNode& node = *page;
  const helper::Status added = node.addSubNode(tpl, sub_dir, "", args[2], key, body, true,
                                               "fnRender in '" + node.InputPath + "'");
  if (!added) {
    // A failure of the new directory's collections ends the run with its own message.
    const helper::Error& e = added.error();
    return e.final() ? e : tmpl::MakeError("fnRender", e.message);
  }
  return tmpl::Value();
}

Collections& Install(render::Site& site) {
  auto collections = std::make_shared<Collections>();
  site.handleCollections = [&site, collections](tree::TreeNode& node) {
    return handleCollections(site, *collections, node);
  };
  site.RequestFn = RequestFn;
  site.RenderFn = RenderFn;
  return *collections;
}

}  // namespace quorvel::collections
