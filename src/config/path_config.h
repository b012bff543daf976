// Configuration of one content directory or page: a directory's config.yml or a Markdown
// file's YAML header. Field names equal the YAML keys.
//
// Built and read on the main thread; image jobs copy the `ImagingConfig` they need.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "helper/value.h"

namespace quorvel::config {

using helper::MapPtr;
using OptText = std::optional<std::string>;
using OptBool = std::optional<bool>;

struct NavTemplateConfig {
  std::string EntriesAttribute;
  std::string GoTo;
  std::string Navname;
  std::string Body;
  std::string DataKey;
  bool Hidden = false;
  std::string Template;
};

struct CollectionDirectoryConfig {
  std::string Path;
  std::string MatchFilename;
  bool ReverseOrder = false;
};

struct CollectionConfig {
  OptText Name;
  OptText URL;
  std::optional<CollectionDirectoryConfig> Directory;
  std::optional<NavTemplateConfig> NavTemplate;
};

struct ThisPathConfig {
  OptText Navname;
  OptText GoTo;
  std::vector<CollectionConfig> Collections;
  MapPtr Data;  // null: absent
};

struct IndexConfig {
  OptText InputFile;
  OptText InputString;
  OptText OutputFile;
};

struct MetaData {
  OptText Title;
  OptText Description;
  OptText Keywords;
};

struct DirnameConfig {
  OptText Strip;
  OptText IgnoreForNav;
};

struct FilenameConfig {
  OptText Strip;
  OptText Ignore;
  OptText OutputExtension;
};

struct MarkdownConfig {
  OptBool ChromaRenderer;
  OptText ChromaStyle;
};

struct ImagingConfig {
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  std::string Process;
  std::string Anchor;
  std::int64_t Quality = 0;
  // Not read from YAML: set by the image filter.
  std::string TargetDir;
  std::string Filename;
  std::string Format;
};

struct PathConfig {
  ThisPathConfig This;
  OptText Template;
  std::optional<IndexConfig> Index;
  std::optional<MetaData> Meta;
  std::optional<DirnameConfig> Path;
  std::optional<FilenameConfig> Filename;
  std::optional<MarkdownConfig> Markdown;
  std::optional<ImagingConfig> Imaging;
  MapPtr Data;  // null: absent
  std::vector<CollectionConfig> Collections;
};

// The site defaults every root content directory inherits from.
PathConfig DefaultPathConfig();

}  // namespace quorvel::config
