// fillConfig: a node's input path, effective configuration, navigation name and output
// directory.
#include <algorithm>
#include <memory>
#include <string>

#include "config/dump.h"
#include "config/merge.h"
#include "config/records.h"
#include "helper/path_clean.h"
#include "helper/regexp.h"
#include "helper/slug.h"
#include "logger/logger.h"
#include "tree/fill_config.h"
#include "tree/output_paths.h"

namespace quorvel::tree {

namespace {

// The node's own config.yml merged over `conf`; `This` stays exactly what the file gave.
helper::Result<config::PathConfig> MergeOwnConfig(const std::string& filename, ConfigFile file,
                                                  const config::PathConfig& conf) {
  logger::D("reading config...");
  // A read failure is reported before a decode failure, each naming the file.
  if (!file.read) return helper::FailWith(file.read.error(), "could not read file '%s'", filename);
  if (!file.decode) {
    return helper::FailWith(file.decode.error(), "could not parse YAML file '%s'", filename);
  }
  // Keys that differ from known ones only in case produce warnings and never fail the node.
  for (const auto& key : file.near_misses) logger::W("%s", key.Message(filename));
  logger::D("merging config with upper config");
  config::PathConfig& cfg = file.config;
  config::MergeKeepingThis(cfg, conf);
  if (logger::Enabled(logger::Level::kDebug)) logger::DText(config::Dump(config::ToValue(cfg)));
  return std::move(cfg);
}

// `name` with every match of Path.Strip replaced by the first group.
helper::Result<std::string> StripName(const config::PathConfig& cfg, const std::string& name,
                                      const std::string& from) {
  // Without a Path section, a Strip pattern, or with an empty pattern, the name stays unchanged.
  if (!cfg.Path || !cfg.Path->Strip || cfg.Path->Strip->empty()) return name;
  const std::string& pattern = *cfg.Path->Strip;
  // Compiled once: every directory of a site usually has the same expression.
  std::string err;
  const RE2* re = helper::CompileRegexpCached(pattern, &err);
  if (!re) {
    return helper::FailWith(helper::Fail(err), "error compiling path.strip regex '%s' from '%s'",
                            pattern, from);
  }
  // Each match becomes its first group, e.g. a pattern "^[0-9]+_(.*)" turns "01_about" into
  // "about".
  return helper::ReplaceAll(*re, name, "$1");
}

}  // namespace

helper::Status fillConfig(TreeNode& node, const std::string& inBase, const std::string& outBase,
                          const std::string& subDir, const config::PathConfig& conf,
                          std::optional<ConfigFile> own_file, const std::string* generated) {
  // An empty subDir marks the top node, whose input path is inBase itself.
  node.InputPath = subDir.empty() ? inBase : inBase + "/" + subDir;
  logger::I("reading input directory: %s", node.InputPath);

  logger::D("looking for config.yml ...");
  const std::string config_file = node.InputPath + "/config.yml";
  // When the caller has not passed the file already read, it is read here on the calling thread.
  if (!own_file) own_file = LoadConfigFile(config_file);
  if (own_file->exists) {
    auto merged = MergeOwnConfig(config_file, std::move(*own_file), conf);
    if (!merged) return merged.error();
    node.Config = std::move(merged).value();
  } else {
    logger::D("no config.yml found in this directory, using upper configs");
    config::PathConfig cfg;
    // Starts from an empty configuration and merges the parent's configuration into it.
    config::Merge(cfg, conf);
    cfg.This = {};  // a directory without its own file has no This settings
    node.Config = std::move(cfg);
  }

  config::PathConfig& cfg = node.Config;
  const auto stripped_name = StripName(cfg, subDir, inBase + "/" + subDir);
  if (!stripped_name) return stripped_name.error();
  const std::string& stripped = stripped_name.value();
  // Only when no navigation name was set: the stripped name with underscores as spaces, e.g.
  // "about_us" becomes "about us".
  if (!cfg.This.Navname) {
    std::string navname = stripped;
    std::replace(navname.begin(), navname.end(), '_', ' ');
    cfg.This.Navname = std::move(navname);
  }

  const std::string slug = helper::Slug(stripped);
  node.OutputPath = NodeOutputDir(outBase, slug);
  logger::I("calculated output directory: %s", node.OutputPath);

  // A generated page in its parent's directory would write over the parent's own pages.
  if (generated && slug.empty()) {
    // A content directory may have an empty slug (the top node writes into outBase); a generated
    // page may not.
    return helper::Fail(*generated + " gives an empty output directory name");
  }
  const std::string who = generated ? *generated : "content directory '" + node.InputPath + "'";
  // The output directory is claimed under `who`, which names the claimant in a conflict, before
  // any collections are expanded.
  if (auto claimed = node.Claims().ClaimDirectory(node.OutputPath, who, generated != nullptr);
      !claimed) {
    return claimed;
  }

  if (const auto& expand = node.Run().handleCollections) return expand(node);
  return {};
}

// The TreeRun lives on the top node and is created on first use, so every node of the tree shares
// one.
TreeRun& TreeNode::Run() {
  TreeNode& top = root ? *root : *this;
  if (!top.run) top.run = std::make_unique<TreeRun>();
  return *top.run;
}

const TreeRun& TreeNode::Run() const {
  // The const overload never creates one; without a run it answers a static, default-built
  // TreeRun.
  static const TreeRun kNone;
  const TreeNode& top = root ? *root : *this;
  return top.run ? *top.run : kNone;
}

}  // namespace quorvel::tree
