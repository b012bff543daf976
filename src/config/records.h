// Configuration records as template values: templates, the json and dump filters and
// script filters see each record through its field names. Absent optional values read as
// null. The record is copied into the value, so later changes to the source don't show.
#pragma once

#include "config/path_config.h"
#include "config/value.h"

namespace quorvel::config {

Value ToValue(const PathConfig& c);
Value ToValue(const ThisPathConfig& c);
Value ToValue(const IndexConfig& c);
Value ToValue(const MetaData& c);
Value ToValue(const DirnameConfig& c);
Value ToValue(const FilenameConfig& c);
Value ToValue(const MarkdownConfig& c);
Value ToValue(const ImagingConfig& c);
Value ToValue(const CollectionConfig& c);

// An optional record as a value: null when absent.
template <class R>
Value ToValue(const std::optional<R>& r) {
  return r ? ToValue(*r) : Value();
}

}  // namespace quorvel::config
