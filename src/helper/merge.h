// The fill-in merge that implements inheritance: a target's empty values are filled from
// a source; a value the target already has is never replaced. Records merge field by field
// through these primitives (see config/merge.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvel::helper {

// Optional text or boolean: a present, non-empty target stays; an absent one takes the
// source as it is; a present but empty one takes a present, non-empty source.
template <class T>
void MergeOptional(std::optional<T>& dst, const std::optional<T>& src) {
  if (!dst.has_value()) {
    dst = src;
  } else if (*dst == T{} && src.has_value() && *src != T{}) {
    dst = src;
  }
}

// Optional record: a present target stays whole, its fields are not looked into.
template <class R>
void MergeOptionalRecord(std::optional<R>& dst, const std::optional<R>& src) {
  if (!dst.has_value()) dst = src;
}

// Text, boolean, integer: filled when the target is empty and the source is not.
template <class T>
void MergeScalar(T& dst, const T& src) {
  if (dst == T{} && src != T{}) dst = src;
}

// Lists are taken whole, never joined.
template <class E>
void MergeList(std::vector<E>& dst, const std::vector<E>& src) {
  if (dst.empty() && !src.empty()) dst = src;
}

}  // namespace quorvel::helper
