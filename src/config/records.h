// Configuration records as template values: templates, the json and dump filters and
// script filters see each record through its field names. Absent optional values read as
// null. The record is copied into the value, so later changes to the source don't show.
#pragma once

#include "config/path_config.h"
#include "helper/value.h"

namespace quorvel::config {

helper::Value ToValue(const PathConfig& c);
helper::Value ToValue(const ThisPathConfig& c);
helper::Value ToValue(const IndexConfig& c);
helper::Value ToValue(const MetaData& c);
helper::Value ToValue(const DirnameConfig& c);
helper::Value ToValue(const FilenameConfig& c);
helper::Value ToValue(const MarkdownConfig& c);
helper::Value ToValue(const ImagingConfig& c);
helper::Value ToValue(const CollectionConfig& c);

// An optional record as a value: null when absent.
template <class R>
helper::Value ToValue(const std::optional<R>& r) {
  return r ? ToValue(*r) : helper::Value();
}

}  // namespace quorvel::config
