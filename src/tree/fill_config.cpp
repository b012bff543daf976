// fillConfig: a node's input path, effective configuration, navigation name and output
// directory.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

#include "config/merge.h"
#include "config/records.h"
#include "config/yaml_decode.h"
#include "helper/dump.h"
#include "helper/file_io.h"
#include "helper/path_clean.h"
#include "helper/regexp.h"
#include "helper/slug.h"
#include "logger/logger.h"
#include "tree/tree_node.h"

namespace quorvel::tree {

std::function<void(TreeNode&)> handleCollections;

namespace {

// Whether `path` may hold a config.yml to read. Only a file that is certainly missing is
// skipped; any other failure to query it is reported by the read. A directory of that name
// is a sub-directory, not a configuration file.
bool ConfigFileMayExist(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno != ENOENT && errno != ENOTDIR;
  return !S_ISDIR(st.st_mode);
}

// The node's own config.yml merged over `conf`; `This` stays exactly what the file gave.
config::PathConfig ReadConfig(const std::string& filename, const config::PathConfig& conf) {
  config::PathConfig cfg;
  logger::D("reading config...");
  std::string text;
  logger::Eexit(helper::ReadFile(filename, text), "could not read file '%s'", filename);
  logger::Eexit(config::DecodePathConfig(text, cfg), "could not parse YAML file '%s'", filename);
  logger::D("merging config with upper config");
  config::MergeKeepingThis(cfg, conf);
  if (logger::Enabled(logger::Level::kDebug)) logger::DText(helper::Dump(config::ToValue(cfg)));
  return cfg;
}

// `name` with every match of Path.Strip replaced by the first group.
std::string StripName(const config::PathConfig& cfg, const std::string& name,
                      const std::string& from) {
  if (!cfg.Path || !cfg.Path->Strip || cfg.Path->Strip->empty()) return name;
  const std::string& pattern = *cfg.Path->Strip;
  // Compiled once: every directory of a site usually has the same expression.
  std::string err;
  const RE2* re = helper::CompileRegexpCached(pattern, &err);
  if (!re) {
    logger::Exit("error compiling path.strip regex '%s' from '%s' (Error: %s)", pattern, from, err);
  }
  return helper::ReplaceAll(*re, name, "$1");
}

}  // namespace

void TreeNode::fillConfig(const std::string& inBase, const std::string& outBase,
                          const std::string& subDir, const config::PathConfig& conf) {
  InputPath = subDir.empty() ? inBase : inBase + "/" + subDir;
  logger::I("reading input directory: %s", InputPath);

  logger::D("looking for config.yml ...");
  const std::string config_file = InputPath + "/config.yml";
  if (ConfigFileMayExist(config_file)) {
    Config = ReadConfig(config_file, conf);
  } else {
    logger::D("no config.yml found in this directory, using upper configs");
    config::PathConfig cfg;
    config::Merge(cfg, conf);
    cfg.This = {};  // a directory without its own file has no This settings
    Config = std::move(cfg);
  }

  const std::string stripped = StripName(Config, subDir, inBase + "/" + subDir);
  if (!Config.This.Navname) {
    std::string navname = stripped;
    std::replace(navname.begin(), navname.end(), '_', ' ');
    Config.This.Navname = std::move(navname);
  }

  OutputPath = helper::CleanPath(outBase + "/" + helper::Slug(stripped));
  logger::I("calculated output directory: %s", OutputPath);

  if (handleCollections) handleCollections(*this);
}

}  // namespace quorvel::tree
