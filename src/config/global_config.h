// Site-wide settings from the project's config.yml.
//
// Read by the entry point on the main thread; a run's Site holds its own copy (`Config`) and
// hands it by reference to what reads it. Jobs on the workers get copies of what they need.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/record_fields.h"
#include "helper/result.h"

namespace quorvel::config {

// Records declared by their field lists, as in path_config.h.
// clang-format off
#define QV_FIELDS_WEBSERVER(F, I) \
  F(std::string, Type)
struct WebserverConfig { QV_RECORD(WebserverConfig, "WebserverConfig", QV_FIELDS_WEBSERVER) };

#define QV_FIELDS_FIX_TEMPLATE(F, I) \
  F(std::string, Find)               \
  F(std::string, Replace)
struct FixTemplateConfig { QV_RECORD(FixTemplateConfig, "FixTemplateConfig", QV_FIELDS_FIX_TEMPLATE) };

#define QV_FIELDS_ASSETS(F, I)        \
  F(bool, Compress)                   \
  F(std::string, FromPath)            \
  F(std::string, ToPath)              \
  F(std::string, Action)              \
  F(FixTemplateConfig, FixTemplate)
struct AssetsConfig { QV_RECORD(AssetsConfig, "AssetsConfig", QV_FIELDS_ASSETS) };

#define QV_FIELDS_OTHER_FILES(F, I) \
  F(std::string, Action)
struct OtherFilesConfig { QV_RECORD(OtherFilesConfig, "OtherFilesConfig", QV_FIELDS_OTHER_FILES) };

using ExtensionMap = std::map<std::string, std::string>;  // ".html" -> "text/html"
#define QV_FIELDS_COMPRESS(F, I) \
  F(bool, Brotli)                \
  F(bool, GZIP)                  \
  F(ExtensionMap, Extensions)
struct CompressConfig { QV_RECORD(CompressConfig, "CompressConfig", QV_FIELDS_COMPRESS) };

// Caps on remote data in MiB; 0 or absent keeps the default (64 for JSON, 256 for images).
#define QV_FIELDS_REMOTE(F, I)   \
  F(std::int64_t, MaxJSONMiB)    \
  F(std::int64_t, MaxImageMiB)
struct RemoteConfig { QV_RECORD(RemoteConfig, "RemoteConfig", QV_FIELDS_REMOTE) };
// BaseURL: the absolute address the output directory is published at; set, it makes the
// program write sitemap.xml.
#define QV_FIELDS_SITEMAP(F, I) \
  F(std::string, BaseURL)
struct SitemapConfig { QV_RECORD(SitemapConfig, "SitemapConfig", QV_FIELDS_SITEMAP) };
// clang-format on

// Set from the command line; its YAML keys are the one exception to keys equal to field names.
struct DirectoriesConfig {
  std::string Input;
  std::string Output;
  template <class Visit>
  static void Fields(Visit&& visit) {
    visit("input", &DirectoriesConfig::Input, true);
    visit("output", &DirectoriesConfig::Output, true);
  }
};

struct NearMissKey;  // yaml_decode.h

struct GlobalConfig {
  WebserverConfig Webserver;
  AssetsConfig Assets;
  OtherFilesConfig OtherFiles;
  CompressConfig Compress;
  RemoteConfig Remote;
  SitemapConfig Sitemap;
  DirectoriesConfig Directories;

  template <class Visit>
  static void Fields(Visit&& visit) {
    visit("Webserver", &GlobalConfig::Webserver, true);
    visit("Assets", &GlobalConfig::Assets, true);
    visit("OtherFiles", &GlobalConfig::OtherFiles, true);
    visit("Compress", &GlobalConfig::Compress, true);
    visit("Remote", &GlobalConfig::Remote, true);
    visit("Sitemap", &GlobalConfig::Sitemap, true);
    visit("directories", &GlobalConfig::Directories, true);
  }

  // Reads and decodes `filename`; unknown keys are ignored. Returns the error text, if any.
  // With `near_misses`, keys that differ from known ones only in case are added to it.
  helper::Status ReadFromFile(const std::string& filename,
                              std::vector<NearMissKey>* near_misses = nullptr);
};

}  // namespace quorvel::config
