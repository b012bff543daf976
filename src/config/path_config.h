// Configuration of one content directory or page: a directory's config.yml or a Markdown
// file's YAML header. Field names equal the YAML keys.
//
// Built and read on the main thread; image jobs copy the `ImagingConfig` they need.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/record_fields.h"
#include "config/value.h"

namespace quorvel::config {

using OptText = std::optional<std::string>;
using OptBool = std::optional<bool>;

// clang-format off
#define QV_FIELDS_NAV_TEMPLATE(F, I) \
  F(std::string, EntriesAttribute) \
  F(std::string, GoTo)             \
  F(std::string, Navname)          \
  F(std::string, Body)             \
  F(std::string, DataKey)          \
  F(bool, Hidden)                  \
  F(std::string, Template)
// Non-optional fields start empty or false, and a key that is missing or null in YAML keeps that
// default; `kTypeName` gives templates the name "NavTemplate".
struct NavTemplateConfig { QV_RECORD(NavTemplateConfig, "NavTemplate", QV_FIELDS_NAV_TEMPLATE) };

#define QV_FIELDS_COLLECTION_DIRECTORY(F, I) \
  F(std::string, Path)          \
  F(std::string, MatchFilename) \
  F(bool, ReverseOrder)
// Read only inside a collection's `Directory` mapping; a mapping there makes the optional hold a
// record whose unset keys stay empty or false.
struct CollectionDirectoryConfig { QV_RECORD(CollectionDirectoryConfig, "CollectionDirectoryConfig", QV_FIELDS_COLLECTION_DIRECTORY) };

using OptCollectionDirectory = std::optional<CollectionDirectoryConfig>;
using OptNavTemplate = std::optional<NavTemplateConfig>;
#define QV_FIELDS_COLLECTION(F, I) \
  F(OptText, Name)                     \
  F(OptText, URL)                      \
  F(OptCollectionDirectory, Directory) \
  F(OptNavTemplate, NavTemplate)
// A `Collections` list in YAML replaces the whole list rather than adding to it, and a null item
// becomes a collection with every field absent.
struct CollectionConfig { QV_RECORD(CollectionConfig, "CollectionConfig", QV_FIELDS_COLLECTION) };

using CollectionList = std::vector<CollectionConfig>;
// Data: null when absent.
#define QV_FIELDS_THIS_PATH(F, I) \
  F(OptText, Navname)            \
  F(OptText, GoTo)               \
  F(CollectionList, Collections) \
  F(MapPtr, Data)
// Decoded into `PathConfig::This` in place: a `This` mapping sets only the keys it has, and a
// `Data` key that is present but null resets the map to null.
struct ThisPathConfig { QV_RECORD(ThisPathConfig, "ThisPathConfig", QV_FIELDS_THIS_PATH) };

#define QV_FIELDS_INDEX(F, I) \
  F(OptText, InputFile)   \
  F(OptText, InputString) \
  F(OptText, OutputFile)
struct IndexConfig { QV_RECORD(IndexConfig, "IndexConfig", QV_FIELDS_INDEX) };

#define QV_FIELDS_META(F, I) \
  F(OptText, Title)       \
  F(OptText, Description) \
  F(OptText, Keywords)
// A key written "title" under `Meta` is ignored and, when near misses are collected, reported as
// "Meta.title" with known key "Meta.Title".
struct MetaData { QV_RECORD(MetaData, "MetaData", QV_FIELDS_META) };

#define QV_FIELDS_DIRNAME(F, I) \
  F(OptText, Strip)        \
  F(OptText, IgnoreForNav)
struct DirnameConfig { QV_RECORD(DirnameConfig, "DirnameConfig", QV_FIELDS_DIRNAME) };

#define QV_FIELDS_FILENAME(F, I) \
  F(OptText, Strip)           \
  F(OptText, Ignore)          \
  F(OptText, OutputExtension)
struct FilenameConfig { QV_RECORD(FilenameConfig, "FilenameConfig", QV_FIELDS_FILENAME) };

#define QV_FIELDS_MARKDOWN(F, I) \
  F(OptBool, ChromaRenderer) \
  F(OptText, ChromaStyle)    \
  F(OptBool, Footnotes)
// `ChromaRenderer` and `Footnotes` take any YAML 1.1 boolean spelling (yes, on, true, ...); a text
// such as "maybe" makes the whole document invalid.
struct MarkdownConfig { QV_RECORD(MarkdownConfig, "MarkdownConfig", QV_FIELDS_MARKDOWN) };

// TargetDir, Filename and Format are set by the image filter.
#define QV_FIELDS_IMAGING(F, I) \
  F(std::int64_t, Width)    \
  F(std::int64_t, Height)   \
  F(std::string, Process)   \
  F(std::string, Anchor)    \
  F(std::int64_t, Quality)  \
  I(std::string, TargetDir) \
  I(std::string, Filename)  \
  I(std::string, Format)
struct ImagingConfig { QV_RECORD(ImagingConfig, "ImagingConfig", QV_FIELDS_IMAGING) };

// Exclude: leave the pages out of sitemap.xml.
#define QV_FIELDS_SITEMAP_PAGE(F, I) \
  F(OptBool, Exclude)
struct SitemapPageConfig { QV_RECORD(SitemapPageConfig, "SitemapPageConfig", QV_FIELDS_SITEMAP_PAGE) };

using OptIndex = std::optional<IndexConfig>;
using OptMeta = std::optional<MetaData>;
using OptDirname = std::optional<DirnameConfig>;
using OptFilename = std::optional<FilenameConfig>;
using OptMarkdown = std::optional<MarkdownConfig>;
using OptImaging = std::optional<ImagingConfig>;
using OptSitemapPage = std::optional<SitemapPageConfig>;
// Data: null when absent.
#define QV_FIELDS_PATH(F, I) \
  F(ThisPathConfig, This)        \
  F(OptText, Template)           \
  F(OptIndex, Index)             \
  F(OptMeta, Meta)               \
  F(OptDirname, Path)            \
  F(OptFilename, Filename)       \
  F(OptMarkdown, Markdown)       \
  F(OptImaging, Imaging)         \
  F(MapPtr, Data)                \
  F(CollectionList, Collections) \
  F(OptSitemapPage, Sitemap)
// `Path` is the YAML key for the `DirnameConfig`, so "path" is a near miss of it; `This` is not
// optional, so a `This` mapping is decoded straight into it.
struct PathConfig { QV_RECORD(PathConfig, "PathConfig", QV_FIELDS_PATH) };

// clang-format on

// The site defaults every root content directory inherits from.
PathConfig DefaultPathConfig();

}  // namespace quorvel::config
