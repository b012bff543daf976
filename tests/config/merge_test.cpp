#include "config/merge.h"

#include <gtest/gtest.h>

#include "config/yaml_decode.h"
#include "tests/support/status_text.h"

namespace quorvel::config {
namespace {

using testing::ErrorOf;

using helper::MapString;
using helper::Value;

PathConfig Decode(const char* yaml) {
  PathConfig c;
  auto err = ErrorOf(DecodePathConfig(yaml, c));
  EXPECT_FALSE(err) << *err;
  return c;
}

// Child over parent, as directories inherit.
PathConfig Merged(const char* child, const char* parent) {
  PathConfig dst = Decode(child);
  Merge(dst, Decode(parent));
  return dst;
}

TEST(ConfigMergeTest, Records) {
  EXPECT_EQ(Merged("", "Template: base.html").Template, "base.html");
  EXPECT_EQ(Merged("Template: ''", "Template: base.html").Template, "base.html");
  EXPECT_EQ(Merged("Template: a.html", "Template: base.html").Template, "a.html");

  PathConfig index = Merged("Index: {InputFile: index.md}",
                            "Index: {InputFile: README.md, OutputFile: index.html}");
  EXPECT_EQ(index.Index->InputFile, "index.md");
  EXPECT_FALSE(index.Index->OutputFile);

  PathConfig md = Merged("Markdown: {ChromaStyle: x}", "Markdown: {ChromaRenderer: true}");
  EXPECT_FALSE(md.Markdown->ChromaRenderer);

  PathConfig img =
      Merged("", "Imaging: {Width: 5, Height: 6, Process: fill, Quality: 7, Anchor: top}");
  EXPECT_EQ(img.Imaging->Width, 5);
  EXPECT_EQ(img.Imaging->Anchor, "top");

  EXPECT_EQ(*Merged("Collections: [{Name: c1}]", "Collections: [{Name: c2}]").Collections[0].Name,
            "c1");
  EXPECT_EQ(*Merged("", "Collections: [{Name: c2}]").Collections[0].Name, "c2");
}

TEST(ConfigMergeTest, DataAndThis) {
  EXPECT_EQ(Value(Merged("Data: {a: ~}", "Data: {a: p}").Data), Value(MapString{{"a", "<nil>"}}));
  PathConfig inherited = Merged("", "Data: {b: 3}");
  EXPECT_EQ(Value(inherited.Data), Value(MapString{{"b", 3}}));
  PathConfig t = Merged("This: {Data: {a: 1}}", "This: {Navname: P, Data: {b: 2}}");
  EXPECT_EQ(t.This.Navname, "P");
  EXPECT_EQ(Value(t.This.Data), Value(MapString{{"a", 1}, {"b", 2}}));
}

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

}  // namespace
}  // namespace quorvel::config
