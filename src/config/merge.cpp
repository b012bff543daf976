#include "config/merge.h"

#include "helper/merge.h"

namespace quorvel::config {

using helper::MergeList;
using helper::MergeMap;
using helper::MergeOptional;
using helper::MergeOptionalRecord;
using helper::MergeScalar;

void Merge(ThisPathConfig& dst, const ThisPathConfig& src) {
  MergeOptional(dst.Navname, src.Navname);
  MergeOptional(dst.GoTo, src.GoTo);
  MergeList(dst.Collections, src.Collections);
  MergeMap(dst.Data, src.Data);
}

void Merge(PathConfig& dst, const PathConfig& src) {
  Merge(dst.This, src.This);
  MergeOptional(dst.Template, src.Template);
  MergeOptionalRecord(dst.Index, src.Index);
  MergeOptionalRecord(dst.Meta, src.Meta);
  MergeOptionalRecord(dst.Path, src.Path);
  MergeOptionalRecord(dst.Filename, src.Filename);
  MergeOptionalRecord(dst.Markdown, src.Markdown);
  MergeOptionalRecord(dst.Imaging, src.Imaging);
  MergeMap(dst.Data, src.Data);
  MergeList(dst.Collections, src.Collections);
}

void MergeKeepingThis(PathConfig& dst, const PathConfig& src) {
  ThisPathConfig own_this = std::move(dst.This);
  dst.This = {};
  Merge(dst, src);
  dst.This = std::move(own_this);
}

void Merge(ImagingConfig& dst, const ImagingConfig& src) {
  MergeScalar(dst.Width, src.Width);
  MergeScalar(dst.Height, src.Height);
  MergeScalar(dst.Process, src.Process);
  MergeScalar(dst.Anchor, src.Anchor);
  MergeScalar(dst.Quality, src.Quality);
  MergeScalar(dst.TargetDir, src.TargetDir);
  MergeScalar(dst.Filename, src.Filename);
  MergeScalar(dst.Format, src.Format);
}

}  // namespace quorvel::config
