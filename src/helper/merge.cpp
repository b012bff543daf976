/*
 * Merges map src into dst by the fill-in rule: new keys and empty target values take the source,
 * nested maps merge recursively, and null source values are skipped.
 */
#include "helper/merge.h"

namespace quorvel::helper {

void MergeMap(MapPtr& dst, const MapPtr& src) {
  if (!src) return;
  MapString merged = dst ? *dst : MapString{};
  for (const auto& [key, value] : *src) {
    if (value.IsNull()) continue;
    auto it = merged.find(key);
    if (it == merged.end()) {
      merged.emplace(key, value);
    } else if (it->second.IsEmpty()) {
      it->second = value;
    } else if (it->second.IsMap() && value.IsMap()) {
      MapPtr inner = it->second.map_ptr();
      MergeMap(inner, value.map_ptr());
      it->second = Value(inner);
    }
  }
  dst = std::make_shared<const MapString>(std::move(merged));
}

}  // namespace quorvel::helper
