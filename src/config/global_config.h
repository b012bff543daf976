// Site-wide settings from the project's config.yml, in the global `Config`.
//
// Filled once by the entry point on the main thread before anything else runs; read-only
// afterwards, so worker threads may read it.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace quorvel::config {

struct WebserverConfig {
  std::string Type;
};

struct FixTemplateConfig {
  std::string Find;
  std::string Replace;
};

struct AssetsConfig {
  bool Compress = false;
  std::string FromPath;
  std::string ToPath;
  std::string Action;
  FixTemplateConfig FixTemplate;
};

struct OtherFilesConfig {
  std::string Action;
};

struct CompressConfig {
  bool Brotli = false;
  bool GZIP = false;
  std::map<std::string, std::string> Extensions;  // ".html" -> "text/html"
};

struct DirectoriesConfig {
  std::string Input;
  std::string Output;
};

struct GlobalConfig {
  WebserverConfig Webserver;
  AssetsConfig Assets;
  OtherFilesConfig OtherFiles;
  CompressConfig Compress;
  DirectoriesConfig Directories;

  // Reads and decodes `filename`; unknown keys are ignored. Returns the error text, if any.
  std::optional<std::string> ReadFromFile(const std::string& filename);
};

extern GlobalConfig Config;

}  // namespace quorvel::config
