/*
 * Checks how a directory's config merges with its parent's: the child is decoded first, then the
 * parent is merged in. Scalars and text the child leaves absent or empty come from the parent. A
 * record the child sets replaces the parent's whole. The tables check MergeMap, which fills only
 * empty or missing entries, merges nested maps and leaves its source untouched.
 */
#include "config/merge.h"

#include <gtest/gtest.h>

#include "config/yaml_decode.h"
#include "tests/support/status_text.h"

namespace quorvel::config {
namespace {

using testing::ErrorOf;

// Fails the running test, but still returns the partly filled config, when the YAML does not
// decode.
PathConfig Decode(const char* yaml) {
  PathConfig c;
  auto err = ErrorOf(DecodePathConfig(yaml, c));
  EXPECT_FALSE(err) << *err;
  return c;
}

// Child over parent, as directories inherit.
PathConfig Merged(const char* child, const char* parent) {
  // The child is decoded first so that Merge fills it from the parent and never the other way
  // round.
  PathConfig dst = Decode(child);
  Merge(dst, Decode(parent));
  return dst;
}

TEST(ConfigMergeTest, Records) {
  EXPECT_EQ(Merged("", "Template: base.html").Template, "base.html");
  // A present but empty Template counts as unset, so the parent's value still wins.
  EXPECT_EQ(Merged("Template: ''", "Template: base.html").Template, "base.html");
  EXPECT_EQ(Merged("Template: a.html", "Template: base.html").Template, "a.html");

  // The child's Index replaces the parent's record as a whole, so the parent's OutputFile does not
  // come through.
  PathConfig index = Merged("Index: {InputFile: index.md}",
                            "Index: {InputFile: README.md, OutputFile: index.html}");
  EXPECT_EQ(index.Index->InputFile, "index.md");
  EXPECT_FALSE(index.Index->OutputFile);

  PathConfig md = Merged("Markdown: {ChromaStyle: x}", "Markdown: {ChromaRenderer: true}");
  EXPECT_FALSE(md.Markdown->ChromaRenderer);

  // A record the child leaves absent is taken from the parent with all its fields.
  PathConfig img =
      Merged("", "Imaging: {Width: 5, Height: 6, Process: fill, Quality: 7, Anchor: top}");
  EXPECT_EQ(img.Imaging->Width, 5);
  EXPECT_EQ(img.Imaging->Anchor, "top");

  // A child's non-empty Collections list wins whole; an absent one takes the parent's.
  EXPECT_EQ(*Merged("Collections: [{Name: c1}]", "Collections: [{Name: c2}]").Collections[0].Name,
            "c1");
  EXPECT_EQ(*Merged("", "Collections: [{Name: c2}]").Collections[0].Name, "c2");
}

TEST(ConfigMergeTest, DataAndThis) {
  // A null in Data decodes to the text "<nil>", as the expected map shows. That text is not empty,
  // so the parent's "p" does not replace it.
  EXPECT_EQ(Value(Merged("Data: {a: ~}", "Data: {a: p}").Data), Value(MapString{{"a", "<nil>"}}));
  PathConfig inherited = Merged("", "Data: {b: 3}");
  EXPECT_EQ(Value(inherited.Data), Value(MapString{{"b", 3}}));
  // This is merged field by field: Navname comes from the parent and both Data maps are combined.
  PathConfig t = Merged("This: {Data: {a: 1}}", "This: {Navname: P, Data: {b: 2}}");
  EXPECT_EQ(t.This.Navname, "P");
  EXPECT_EQ(Value(t.This.Data), Value(MapString{{"a", 1}, {"b", 2}}));
}

// Only fields left at zero or empty in dst are filled: Width keeps 100, while Height goes from 0
// to 1920.
TEST(ConfigMergeTest, ImagingScalars) {
  ImagingConfig dst;
  dst.Width = 100;
  ImagingConfig src;
  src.Width = 1920;
  src.Height = 1920;
  src.Process = "fit";
  src.Quality = 75;
  Merge(dst, src);
  EXPECT_EQ(dst.Width, 100);
  EXPECT_EQ(dst.Height, 1920);
  EXPECT_EQ(dst.Process, "fit");
}

// Wraps a map in the shared const pointer MergeMap works on.
MapPtr M(MapString m) {
  return std::make_shared<const MapString>(std::move(m));
}

// A dst entry is replaced only when it is empty text, false, zero or an empty list. Lists and
// values of another kind stay as they are. A null in the source never replaces or adds a key. An
// absent dst becomes the source's entries, and an absent source leaves dst as it was.
TEST(MergeMapTest, Table) {
  struct Case {
    const char* name;
    MapPtr dst, src;
    Value want;
  };
  const Case cases[] = {
      {"nested maps merge", M({{"a", Value(MapString{{"x", 1}})}}),
       M({{"a", Value(MapString{{"y", 2}})}, {"b", 3}}),
       Value(MapString{{"a", Value(MapString{{"x", 1}, {"y", 2}})}, {"b", 3}})},
      {"empty text replaced", M({{"a", ""}}), M({{"a", "p"}}), Value(MapString{{"a", "p"}})},
      {"false replaced", M({{"a", false}}), M({{"a", true}}), Value(MapString{{"a", true}})},
      {"zero replaced", M({{"a", 0}}), M({{"a", 5}}), Value(MapString{{"a", 5}})},
      {"list stays", M({{"a", Value(List{1})}}), M({{"a", Value(List{2, 3})}}),
       Value(MapString{{"a", Value(List{1})}})},
      {"empty list replaced", M({{"a", Value(List{})}}), M({{"a", Value(List{2})}}),
       Value(MapString{{"a", Value(List{2})}})},
      {"text over map stays", M({{"a", "x"}}), M({{"a", Value(MapString{{"k", 1}})}}),
       Value(MapString{{"a", "x"}})},
      {"map over text stays", M({{"a", Value(MapString{{"k", 1}})}}), M({{"a", "x"}}),
       Value(MapString{{"a", Value(MapString{{"k", 1}})}})},
      {"null never replaces", M({{"a", 1}}), M({{"a", Value()}, {"b", Value()}}),
       Value(MapString{{"a", 1}})},
      {"absent target", nullptr, M({{"b", 3}}), Value(MapString{{"b", 3}})},
      {"absent target, empty source", nullptr, M({}), Value(MapString{})},
      {"absent source", M({{"a", 1}}), nullptr, Value(MapString{{"a", 1}})},
  };
  for (const auto& c : cases) {
    // The case is const, so MergeMap gets a mutable copy of its pointer to reassign.
    MapPtr dst = c.dst;
    MergeMap(dst, c.src);
    EXPECT_EQ(Value(dst), c.want) << c.name;
  }
}

// Even when nested maps are merged, the maps reached through src keep their old entries.
TEST(MergeMapTest, SourceNeverChanges) {
  MapPtr src = M({{"a", Value(MapString{{"y", 2}})}});
  MapPtr dst = M({{"a", Value(MapString{{"x", 1}})}});
  MergeMap(dst, src);
  EXPECT_EQ(Value(src), Value(MapString{{"a", Value(MapString{{"y", 2}})}}));
}

}  // namespace
}  // namespace quorvel::config
