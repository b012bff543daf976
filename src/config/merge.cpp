#include "config/merge.h"

#include <type_traits>

#include "helper/merge.h"

namespace quorvel::config {
namespace {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Every field of a record by the kind of its member: optional texts and booleans fill when
// empty, optional records are kept whole, lists are taken whole, maps merge key by key,
// scalars fill when empty, and a record held by value merges field by field.
template <class R>
void MergeRecord(R& dst, const R& src) {
  R::Fields([&](const char*, auto member, bool) {
    auto& d = dst.*member;
    const auto& s = src.*member;
    using T = std::remove_cvref_t<decltype(d)>;
    if constexpr (std::is_same_v<T, OptText> || std::is_same_v<T, OptBool>) {
      helper::MergeOptional(d, s);
    } else if constexpr (IsOptional<T>::value) {
      helper::MergeOptionalRecord(d, s);
    } else if constexpr (std::is_same_v<T, CollectionList>) {
      helper::MergeList(d, s);
    } else if constexpr (std::is_same_v<T, MapPtr>) {
      MergeMap(d, s);
    } else if constexpr (std::is_class_v<T> && !std::is_same_v<T, std::string>) {
      MergeRecord(d, s);
    } else {
      helper::MergeScalar(d, s);
    }
  });
}

}  // namespace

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

void Merge(ThisPathConfig& dst, const ThisPathConfig& src) {
  MergeRecord(dst, src);
}

void Merge(PathConfig& dst, const PathConfig& src) {
  MergeRecord(dst, src);
}

void Merge(ImagingConfig& dst, const ImagingConfig& src) {
  MergeRecord(dst, src);
}

void MergeKeepingThis(PathConfig& dst, const PathConfig& src) {
  ThisPathConfig own_this = std::move(dst.This);
  dst.This = {};
  Merge(dst, src);
  dst.This = std::move(own_this);
}

}  // namespace quorvel::config
