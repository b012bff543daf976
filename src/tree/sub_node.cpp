// addSubNode: a generated page below a node (collection entries, fnRender).
#include <sys/stat.h>

#include <memory>
#include <string>

#include "config/merge.h"
#include "helper/path_clean.h"
#include "helper/string.h"
#include "progress/progress.h"
#include "tree/fill_config.h"
#include "tree/hidden.h"
#include "tree/tree_node.h"

namespace quorvel::tree {

namespace {

// `text` for a message: a NUL character would end the line there.
std::string Shown(const std::string& text) {
  return helper::ReplaceAllText(text, std::string_view("\0", 1), "\\0");
}

}  // namespace

helper::Status TreeNode::addSubNode(const std::string& tplFilename, const std::string& subDir,
                                    const std::string& navname, const config::Value& ctx,
                                    const std::string& dataMapKey, const std::string& body,
                                    bool hideInNav, const std::string& origin) {
  const std::string who = "'" + Shown(subDir) + "' of " + origin;
  // Both become paths, which the system would cut at the NUL: "a.md\0" would be "a.md".
  if (subDir.find('\0') != std::string::npos) {
    return helper::Fail(who + ": the name holds a NUL character");
  }
  if (tplFilename.find('\0') != std::string::npos) {
    return helper::Fail(who + ": the template name '" + Shown(tplFilename) +
                        "' holds a NUL character");
  }
  // A content directory of that name next to the page: the page would read its config.yml
  // and write into its output directory.
  const std::string name = helper::CleanPath(subDir);
  const std::string input = InputPath + "/" + name;
  struct stat st;
  if (name.find('/') == std::string::npos && !IsHiddenName(name) &&
      ::lstat(input.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return helper::Fail(who + " has the name of the content directory '" + input + "'");
  }
  progress::IncrTotal("content dir");
  progress::DescribeCurrent("content dir", "subdir " + InputPath + "/" + subDir);

  auto node = std::make_unique<TreeNode>();
  node->root = root;

  // The page's own data: ctx under the key, or the entries of ctx when it is a map.
  config::PathConfig page_data;
  if (!dataMapKey.empty()) {
    page_data.Data =
        std::make_shared<const config::MapString>(config::MapString{{dataMapKey, ctx}});
  } else if (ctx.IsMap()) {
    page_data.Data = ctx.map_ptr();
  }

  // This node's configuration, with the inherited Data cleared where the page's data goes:
  // under the key only, or entirely without a key.
  config::PathConfig inherited;
  config::Merge(inherited, Config);
  if (!dataMapKey.empty()) {
    config::MapString data = inherited.Data ? *inherited.Data : config::MapString{};
    data[dataMapKey] = config::Value();
    inherited.Data = std::make_shared<const config::MapString>(std::move(data));
  } else {
    inherited.Data = std::make_shared<const config::MapString>();
  }
  config::Merge(inherited, page_data);

  if (auto filled = fillConfig(*node, InputPath, OutputPath, subDir, inherited, std::nullopt, &who);
      !filled) {
    return filled;
  }
  if (!navname.empty()) node->Config.This.Navname = navname;
  node->Config.Template = tplFilename;
  node->InputFiles = {std::string()};

  const auto& index = node->Config.Index;
  config::IndexConfig page_index;
  page_index.InputFile = std::string();
  page_index.OutputFile = index && index->OutputFile && !index->OutputFile->empty()
                              ? *index->OutputFile
                              : std::string("index.html");
  page_index.InputString = body;
  node->Config.Index = std::move(page_index);
  node->Hidden = hideInNav;

  Sub.push_back(std::move(node));
  return {};
}

}  // namespace quorvel::tree
