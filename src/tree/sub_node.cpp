// addSubNode: a generated page below a node (collection entries, fnRender).
#include <memory>
#include <string>

#include "config/merge.h"
#include "progress/progress.h"
#include "tree/tree_node.h"

namespace quorvel::tree {

void TreeNode::addSubNode(const std::string& tplFilename, const std::string& subDir,
                          const std::string& navname, const helper::Value& ctx,
                          const std::string& dataMapKey, const std::string& body, bool hideInNav) {
  progress::IncrTotal("content dir");
  progress::DescribeCurrent("content dir", "subdir " + InputPath + "/" + subDir);

  auto node = std::make_unique<TreeNode>();
  node->root = root;

  // The page's own data: ctx under the key, or the entries of ctx when it is a map.
  config::PathConfig page_data;
  if (!dataMapKey.empty()) {
    page_data.Data =
        std::make_shared<const helper::MapString>(helper::MapString{{dataMapKey, ctx}});
  } else if (ctx.IsMap()) {
    page_data.Data = ctx.map_ptr();
  }

  // This node's configuration, with the inherited Data cleared where the page's data goes:
  // under the key only, or entirely without a key.
  config::PathConfig inherited;
  config::Merge(inherited, Config);
  if (!dataMapKey.empty()) {
    helper::MapString data = inherited.Data ? *inherited.Data : helper::MapString{};
    data[dataMapKey] = helper::Value();
    inherited.Data = std::make_shared<const helper::MapString>(std::move(data));
  } else {
    inherited.Data = std::make_shared<const helper::MapString>();
  }
  config::Merge(inherited, page_data);

  node->fillConfig(InputPath, OutputPath, subDir, inherited);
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
}

}  // namespace quorvel::tree
