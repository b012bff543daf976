// A Markdown page with its optional YAML header: its effective configuration and the
// template context of its template.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "config/path_config.h"
#include "tmpl/value.h"
#include "tree/tree_node.h"

namespace quorvel::render {

struct Page {
  config::PathConfig Config;           // the header merged over the directory's configuration
  std::unique_ptr<tmpl::Map> Context;  // the template context; `CurrentContext` points at it
};

// Splits off the header, merges it, renders the body and its parts, builds the navigation
// and fills the context. `name` names the page in messages. A header that does not parse
// ends the run.
Page processMarkdownWithHeader(const tree::TreeNode& node, std::string_view text,
                               const std::string& name);

}  // namespace quorvel::render
