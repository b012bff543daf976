// A Markdown page with its optional YAML header: its effective configuration and the
// template context of its template.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/path_config.h"
#include "helper/result.h"
#include "markdown/markdown.h"
#include "render/site.h"
#include "tmpl/value.h"
#include "tree/tree_node.h"

namespace quorvel::render {

struct Page {
  config::PathConfig Config;           // the header merged over the directory's configuration
  std::unique_ptr<tmpl::Map> Context;  // the template context
};

// A page text cut at its YAML header.
struct PageText {
  std::optional<std::string> Header;  // the header, delimiter lines included, tabs as 4 spaces
  std::string_view Body;              // the text after the header; without one, all of it
};

// Finds the header: a first line that is exactly "---" (LF or CR LF), up to the next line
// that is exactly "---" and ends with a line break.
PageText SplitHeader(std::string_view text);

// The parts of a body, cut at every line that is exactly "---"; an empty body is one part.
std::vector<std::string_view> SplitParts(std::string_view body);

// The steps of a page. Its effective configuration: the header (when there is one) merged
// over the node's configuration; a header that does not parse answers a final error. `name`
// names the page in messages.
helper::Result<config::PathConfig> PageConfig(const tree::TreeNode& node,
                                              const std::optional<std::string>& header,
                                              const std::string& name);

// The body as HTML, whole and cut into its parts, as the page's Markdown settings say.
markdown::RenderedBody RenderPageBody(std::string_view body, const config::PathConfig& cfg);

// The template context of the node's page with configuration `cfg` and the rendered body:
// its configuration's records, the navigation of the whole tree seen from the node, the body.
// A navigation that cannot be built answers a final error.
helper::Result<std::unique_ptr<tmpl::Map>> PageContext(Site& site, tree::TreeNode& node,
                                                       const config::PathConfig& cfg,
                                                       markdown::RenderedBody rendered);

// All three: splits off the header, merges it, renders the body and its parts, builds the
// navigation and fills the context, whose template functions belong to `node`. `name` names the
// page in messages. Failures (a header that does not parse) answer final errors.
helper::Result<Page> processMarkdownWithHeader(Site& site, tree::TreeNode& node,
                                               std::string_view text, const std::string& name);

}  // namespace quorvel::render
