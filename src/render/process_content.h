// Writing the output of the content tree, depth first.
#pragma once

#include <functional>
#include <string>

#include "config/path_config.h"
#include "tree/tree_node.h"

namespace quorvel::render {

// A page the page loop has just written; the references hold during the call only.
struct WrittenPage {
  const tree::TreeNode& Node;
  const std::string& InputFile;  // "InputString" for a page made from a configured text
  const std::string& OutputFile;
  const config::PathConfig& Config;  // the page's effective configuration
};

// Called on the main thread after each page is written (the sitemap and the link check
// collect the pages through it); an empty function, the default, turns it off.
void SetPageObserver(std::function<void(const WrittenPage&)> observer);

// Makes the node's output directory, writes its redirect, renders one page per page
// source, copies the other files when configured, then processes the sub nodes (also those
// added while the node's pages were rendered). Every failure ends the run.
void ProcessContent(tree::TreeNode& node);

// The output file name of page source `name` ("" for a configured text) under `cfg`.
// `in_file` names the page in messages.
std::string OutputFilename(const std::string& name, const config::PathConfig& cfg,
                           const std::string& in_file);

}  // namespace quorvel::render
