/*
 * These tests cover parseImageParams, which turns comma-separated "key=value" text into an
 * ImagingConfig, and the two name builders that use such a config. Empty text keeps the given
 * settings but clears Filename and Format. Any other text starts from zero values, so unset keys
 * stay empty or zero. Errors name the offending element and, for numbers, the parse failure.
 */
#include <gtest/gtest.h>

#include "filter/image_process.h"

namespace quorvel::filter {
namespace {

TEST(ImageParams, EmptyTextCopiesTheSettingsAndOtherTextIgnoresThem) {
  config::ImagingConfig defaults{1920, 1920, "fit", "top", 75, "dir", "name", "png"};
  auto d = parseImageParams("", defaults);
  ASSERT_TRUE(d);
  EXPECT_EQ(d.value().Width, 1920);
  EXPECT_EQ(d.value().Process, "fit");
  EXPECT_EQ(d.value().Anchor, "top");
  EXPECT_EQ(d.value().Filename, "");
  EXPECT_EQ(d.value().Format, "");
  // The prefix is the process, then width x height, then the quality as three zero-padded digits:
  // "fit", "_1920x1920", "_q075".
  EXPECT_EQ(ImageFilePrefix(d.value()), "fit_1920x1920_q075");

  auto w = parseImageParams("w=300", defaults);
  ASSERT_TRUE(w);
  // With no process set, the prefix uses "resize". The unset height and quality show as 0 and
  // q000.
  EXPECT_EQ(ImageFilePrefix(w.value()), "resize_300x0_q000");
  EXPECT_EQ(w.value().Anchor, "");

  // Later keys win; the value ends at a second "="; signs are allowed; nothing is trimmed.
  auto all = parseImageParams("w=1,w=+20,h=-3,q=0,p=fill,a=TopLeft,t=/img,f=a=b", defaults);
  ASSERT_TRUE(all);
  const config::ImagingConfig& c = all.value();
  EXPECT_EQ(c.Width, 20);
  EXPECT_EQ(c.Height, -3);
  EXPECT_EQ(c.Process, "fill");
  EXPECT_EQ(c.Anchor, "TopLeft");
  EXPECT_EQ(c.TargetDir, "/img");
  EXPECT_EQ(c.Filename, "a");
  // The signed height is kept as is, which gives "20x-3".
  EXPECT_EQ(ImageFilePrefix(c), "fill_20x-3_q000");
}

TEST(ImageParams, Errors) {
  const std::pair<const char*, const char*> cases[] = {
      {"w", "invalid image parameter: w"},
      {"w=1,,h=2", "invalid image parameter: "},
      {"ww=1", "invalid image parameter: ww=1"},
      {"=1", "invalid image parameter: =1"},
      {"W=1", "invalid image parameter: W=1"},
      {"h= 2",
       "could not convert image parameter to correct value type for 'h= 2': parsing "
       "\" 2\": invalid syntax"},
      {"w=1.5",
       "could not convert image parameter to correct value type for 'w=1.5': parsing "
       "\"1.5\": invalid syntax"},
      {"w=99999999999999999999",
       "could not convert image parameter to correct value type for "
       "'w=99999999999999999999': parsing \"99999999999999999999\": "
       "value out of range"},
      {"q=101",
       "could not convert image parameter to correct value type for 'q=101': q= must "
       "be between 1 and 100"},
  };
  for (const auto& [text, message] : cases) {
    // Empty settings are passed, so every failure comes from the text alone.
    auto r = parseImageParams(text, {});
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().message, message);
  }
}

TEST(ImageParams, RemoteNames) {
  // MD5 of the whole address, then the last element of the percent-decoded path.
  EXPECT_EQ(RemoteImageName("fit_1_q000", "https://example.org/p/a%20b.jpg?x=1"),
            "fit_1_q000_6888a0b728a79358ad4b7c37e20a19ac_a b.jpg");
  // With no path, the last part is "."; with a trailing slash, it is the directory's own name.
  EXPECT_EQ(RemoteImageName("p", "http://example.org"), "p_dab521de65f9250b4cca7383feef67dc_.");
  EXPECT_EQ(RemoteImageName("p", "http://example.org/dir/"),
            "p_c4e86f9cc5746070e02f4d3d1f3f19ba_dir");
  // An address that cannot be parsed gives an empty last part.
  EXPECT_EQ(RemoteImageName("p", "http://exa mple.org/x.png"),
            "p_20da4303297ccaafc935105833c63286_");
}

}  // namespace
}  // namespace quorvel::filter
