// Page rendering: the depth-first processing of the content tree into output files, with the
// template context of each page and its navigation (page.h, navigation.h), executed through
// the run's Site (site.h).
//
// Main thread only. Failures are answered as final errors with the documented message, which
// the owner of the run (app/) logs before it ends the process.
#pragma once

#include <string>

#include "config/path_config.h"
#include "helper/result.h"
#include "render/site.h"
#include "tree/tree_node.h"

namespace quorvel::render {

// Makes the node's output directory, writes its redirect, renders one page per page
// source, copies the other files when configured, then processes the sub nodes (also those
// added while the node's pages were rendered), telling the site's page observers of every
// page written. The first failure stops the processing: what was written before it stays.
helper::Status ProcessContent(Site& site, tree::TreeNode& node);

// Renders the page source `name` of `node` ("" for a configured text) and writes it, as the
// page loop does for each page; a build of -serve renders a page again this way when only its
// text changed. A failure is answered as a final error naming the page source as its place
// when it names no other.
helper::Status RenderPage(Site& site, tree::TreeNode& node, const std::string& name);

// The output file name of page source `name` ("" for a configured text) under `cfg`.
// `in_file` names the page in messages.
// A Strip pattern that does not compile answers a final error.
helper::Result<std::string> OutputFilename(const std::string& name, const config::PathConfig& cfg,
                                           const std::string& in_file);

}  // namespace quorvel::render
