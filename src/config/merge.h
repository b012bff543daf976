// `Merge`: fills the empty values of a configuration record from another of the same kind.
// Optional records that the target has are kept whole; `Data` maps merge key by key.
#pragma once

#include "config/path_config.h"

namespace quorvel::config {

void Merge(ThisPathConfig& dst, const ThisPathConfig& src);
void Merge(PathConfig& dst, const PathConfig& src);
void Merge(ImagingConfig& dst, const ImagingConfig& src);

// Merge, keeping exactly the `This` that `dst` had: a directory's or page's own `This` is
// never filled from its parent.
void MergeKeepingThis(PathConfig& dst, const PathConfig& src);

// Maps merge key by key: a null source value never replaces; an empty or missing target
// value takes the source's; two maps merge recursively; anything else stays. An absent
// target gets a map of its own when the source has one. The source is never changed.
void MergeMap(MapPtr& dst, const MapPtr& src);

}  // namespace quorvel::config
