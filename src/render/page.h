// A Markdown page with its optional YAML header: its effective configuration and the
// template context of its template.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/path_config.h"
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

// Splits off the header, merges it, renders the body and its parts, builds the navigation
// and fills the context, whose template functions belong to `node`. `name` names the page
// in messages. A header that does not parse ends the run.
Page processMarkdownWithHeader(Site& site, tree::TreeNode& node, std::string_view text,
                               const std::string& name);

}  // namespace quorvel::render
