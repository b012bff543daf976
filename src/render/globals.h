// Page rendering: the depth-first processing of the content tree into output files, the
// template context of a page and its navigation.
//
// Main thread only. The globals below are set for each page and read by the program's
// filters and template functions while the page's template runs. Failures end the process
// with the documented message.
#pragma once

#include <map>
#include <string>

#include "tmpl/template.h"
#include "tmpl/value.h"
#include "tree/tree_node.h"

namespace quorvel::render {

// The context of the page being rendered (or the last context made) and its tree node.
extern const tmpl::Map* CurrentContext;
extern tree::TreeNode* CurrentTreeNode;

// The templates directory: input directory + "/templates". Setting it also makes the
// template engine read its files as every other file of the run is read (regular files
// only, see helper/file_io.h).
extern std::string templateDir;
void SetTemplateDir(const std::string& dir);

// Parsed templates by full path; a template file is parsed at most once per run.
extern std::map<std::string, tmpl::TemplatePtr> templateCache;

}  // namespace quorvel::render
