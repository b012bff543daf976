#include "imaging/transform.h"

#include "imaging/encode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "test_images.h"

namespace imaging {
namespace {

using testing::At;
using testing::Make;
using testing::Pixel;

struct Case {
  Process process;
  Anchor anchor;
  int width, height;  // requested
  int src_w, src_h;
  int out_w, out_h;        // result; 0x0 is the empty image
  int box[4];              // source rectangle that is scaled (x0, y0, x1, y1)
  int scaled_w, scaled_h;  // size it is scaled to
  int win_x, win_y;        // window of the scaled image that is kept
};

constexpr Anchor C = Anchor::kCenter;

const Case kCases[] = {
    // fit: never enlarged; the wider side in proportion meets the box, the other rounds down
    {Process::kFit, C, 1920, 1920, 800, 600, 800, 600, {0, 0, 800, 600}, 800, 600, 0, 0},
    {Process::kFit, C, 300, 200, 1000, 500, 300, 150, {0, 0, 1000, 500}, 300, 150, 0, 0},
    {Process::kFit, C, 300, 200, 500, 1000, 100, 200, {0, 0, 500, 1000}, 100, 200, 0, 0},
    {Process::kFit, C, 300, 200, 1000, 667, 299, 200, {0, 0, 1000, 667}, 299, 200, 0, 0},
    {Process::kFit, C, 300, 0, 1000, 667, 0, 0, {}, 0, 0, 0, 0},
    {Process::kFit, C, -5, 10, 1000, 667, 0, 0, {}, 0, 0, 0, 0},
    // resize: 0 follows the aspect ratio, rounded to nearest, at least 1
    {Process::kResize, C, 300, 0, 1000, 667, 300, 200, {0, 0, 1000, 667}, 300, 200, 0, 0},
    {Process::kResize, C, 0, 100, 3, 1000, 1, 100, {0, 0, 3, 1000}, 1, 100, 0, 0},
    {Process::kResize, C, 50, 60, 10, 10, 50, 60, {0, 0, 10, 10}, 50, 60, 0, 0},
    {Process::kResize, C, 0, 0, 10, 10, 0, 0, {}, 0, 0, 0, 0},
    {Process::kResize, C, -1, 10, 10, 10, 0, 0, {}, 0, 0, 0, 0},
    // fill, 100x100 and larger: cropped to the target's ratio at the anchor, then scaled
    {Process::kFill, C, 300, 200, 1000, 1000, 300, 200, {0, 166, 1000, 833}, 300, 200, 0, 0},
    {Process::kFill,
     Anchor::kTop,
     300,
     200,
     1000,
     1000,
     300,
     200,
     {0, 0, 1000, 667},
     300,
     200,
     0,
     0},
    {Process::kFill,
     Anchor::kBottomLeft,
     300,
     200,
     1000,
     1000,
     300,
     200,
     {0, 333, 1000, 1000},
     300,
     200,
     0,
     0},
    {Process::kFill,
     Anchor::kLeft,
     200,
     300,
     1000,
     1000,
     200,
     300,
     {0, 0, 667, 1000},
     200,
     300,
     0,
     0},
    {Process::kFill,
     Anchor::kRight,
     200,
     300,
     1000,
     1000,
     200,
     300,
     {333, 0, 1000, 1000},
     200,
     300,
     0,
     0},
    {Process::kFill,
     Anchor::kTopRight,
     200,
     300,
     1000,
     1000,
     200,
     300,
     {333, 0, 1000, 1000},
     200,
     300,
     0,
     0},
    {Process::kFill, C, 200, 300, 1001, 1000, 200, 300, {167, 0, 834, 1000}, 200, 300, 0, 0},
    {Process::kFill, C, 400, 300, 400, 300, 400, 300, {0, 0, 400, 300}, 400, 300, 0, 0},
    {Process::kFill, C, 400, 0, 4000, 3000, 0, 0, {}, 0, 0, 0, 0},
    // fill, smaller sources: scaled to cover (other side follows the ratio), then cropped
    {Process::kFill, C, 100, 100, 50, 40, 100, 100, {0, 0, 50, 40}, 125, 100, 12, 0},
    {Process::kFill,
     Anchor::kBottomRight,
     100,
     100,
     40,
     50,
     100,
     100,
     {0, 0, 40, 50},
     100,
     125,
     0,
     25},
    {Process::kFill, Anchor::kTop, 100, 100, 40, 50, 100, 100, {0, 0, 40, 50}, 100, 125, 0, 0},
};

TEST(Plan, GeometryTable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << int(c.process) << " " << c.width << "x" << c.height
                                      << " of " << c.src_w << "x" << c.src_h);
    const Plan p = MakePlan({c.process, c.anchor, c.width, c.height}, c.src_w, c.src_h);
    if (c.out_w == 0) {
      EXPECT_TRUE(p.empty);
      continue;
    }
    ASSERT_FALSE(p.empty);
    const ResampleGeometry& s = p.geometry;
    EXPECT_EQ(s.out_width, c.out_w);
    EXPECT_EQ(s.out_height, c.out_h);
    EXPECT_EQ(s.x0, c.box[0]);
    EXPECT_EQ(s.y0, c.box[1]);
    EXPECT_EQ(s.x1, c.box[2]);
    EXPECT_EQ(s.y1, c.box[3]);
    EXPECT_EQ(s.scaled_width, c.scaled_w);
    EXPECT_EQ(s.scaled_height, c.scaled_h);
    EXPECT_EQ(s.out_x, c.win_x);
    EXPECT_EQ(s.out_y, c.win_y);
  }
}

TEST(Plan, NamesOfProcessesAndAnchors) {
  EXPECT_EQ(ParseProcess(""), Process::kResize);
  EXPECT_EQ(ParseProcess("fill"), Process::kFill);
  EXPECT_FALSE(ParseProcess("Fit"));
  EXPECT_EQ(ParseAnchor("TopLeft"), Anchor::kTopLeft);
  EXPECT_EQ(ParseAnchor(""), Anchor::kCenter);
  EXPECT_EQ(ParseAnchor("CENTER"), Anchor::kCenter);
  EXPECT_FALSE(ParseAnchor("middle"));
}

TEST(Plan, ShrinkOnLoadKeepsTwiceTheScaledSize) {
  // 6000x4000 into 1920x1920 is a factor of 3.1: no reduction on load.
  EXPECT_EQ(MaxShrink(MakePlan({Process::kFit, C, 1920, 1920}, 6000, 4000)), 1);
  // A 400x300 fill of the same crops to 5333x4000, a factor of 13.3: a quarter.
  EXPECT_EQ(MaxShrink(MakePlan({Process::kFill, C, 400, 300}, 6000, 4000)), 4);
  EXPECT_EQ(MaxShrink(MakePlan({Process::kResize, C, 100, 0}, 6000, 4000)), 8);
}

TEST(Transform, CopiesWhenNothingChangesAndCropsExactly) {
  const Image src = Make(120, 110, [](int x, int y) {
    return Pixel{uint8_t(x), uint8_t(y), 7, 255};
  });
  const Image fit = Transform(src, {Process::kFit, C, 1920, 1920});
  ASSERT_EQ(fit.width(), 120);
  EXPECT_EQ(std::memcmp(fit.data(), src.data(), src.size_bytes()), 0);
  // A fill whose crop already has the target size is a pure crop.
  const Image fill = Transform(src, {Process::kFill, Anchor::kBottomRight, 110, 110});
  ASSERT_EQ(fill.width(), 110);
  EXPECT_EQ(At(fill, 0, 0), (Pixel{10, 0, 7, 255}));
  EXPECT_EQ(At(fill, 109, 109), (Pixel{119, 109, 7, 255}));
}

TEST(Transform, UniformColourStaysExact) {
  const Image src = Make(97, 61, [](int, int) { return Pixel{10, 200, 30, 128}; });
  for (auto [w, h] : {std::pair{40, 25}, std::pair{300, 7}, std::pair{13, 200}}) {
    const Image out = Transform(src, {Process::kResize, C, w, h});
    ASSERT_EQ(out.width(), w);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Pixel p = At(out, x, y);
        ASSERT_NEAR(p[0], 10, 1);
        ASSERT_NEAR(p[1], 200, 1);
        ASSERT_NEAR(p[2], 30, 1);
        ASSERT_EQ(p[3], 128);
      }
    }
  }
}

TEST(Transform, TransparentColourDoesNotBleed) {
  // Left half transparent red, right half opaque blue: weighting by opacity keeps red out of
  // the blended edge, whose pixels stay pure blue with partial opacity.
  const Image src = Make(64, 8, [](int x, int) {
    return x < 32 ? Pixel{255, 0, 0, 0} : Pixel{0, 0, 255, 255};
  });
  const Image out = Transform(src, {Process::kResize, C, 21, 8});
  for (int x = 0; x < 21; ++x) {
    const Pixel p = At(out, x, 3);
    if (p[3] == 0) continue;
    EXPECT_LE(p[0], 1) << "x=" << x << " alpha=" << int(p[3]);
    EXPECT_GE(p[2], 250) << "x=" << x << " alpha=" << int(p[3]);
  }
}

TEST(Transform, ReducedSourceMapsTheCrop) {
  // A plan made for 800x600, carried out on the same picture reduced to 200x150: the
  // result matches the full-size one closely.
  auto f = [](int x, int y) {
    return Pixel{uint8_t(x * 255 / 799), uint8_t(y * 255 / 599), uint8_t((x + y) / 6), 255};
  };
  const Image full = Make(800, 600, f);
  const Image quarter = Make(200, 150, [&](int x, int y) { return f(4 * x + 2, 4 * y + 2); });
  const Plan plan = MakePlan({Process::kFill, Anchor::kRight, 90, 40}, 800, 600);
  const Image a = Apply(full, plan, 800, 600);
  const Image b = Apply(quarter, plan, 800, 600);
  ASSERT_EQ(b.width(), 90);
  ASSERT_EQ(b.height(), 40);
  for (size_t i = 0; i < a.size_bytes(); ++i) ASSERT_NEAR(a.data()[i], b.data()[i], 3) << i;
}

}  // namespace
}  // namespace imaging

namespace imaging {
namespace {

TEST(StreamedTransform, SameResultAsTheWholeImage) {
  // Semi-transparent PNG rows filtered while decoding give what the whole image gives; a
  // copy is exact (taken from the whole image, not through the filter).
  const Image src = Make(150, 120, [](int x, int y) {
    return Pixel{uint8_t(x), uint8_t(y * 2), uint8_t(x ^ y), uint8_t(40 + (x + y) % 200)};
  });
  const std::string png = EncodePNG(src).value();
  for (const Request& r : {Request{Process::kFill, Anchor::kBottom, 50, 70},
                           Request{Process::kFit, Anchor::kCenter, 400, 400}}) {
    StreamedTransform streamed(r);
    auto d = Decode(png, streamed.Options());
    ASSERT_TRUE(d);
    const Image got = streamed.streamed() ? streamed.Finish() : Transform(d.value().image, r);
    const Image want = Transform(src, r);
    ASSERT_EQ(got.width(), want.width());
    ASSERT_EQ(got.height(), want.height());
    EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size_bytes()), 0);
  }
}

}  // namespace
}  // namespace imaging
