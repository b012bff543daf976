/*
 * Exercises the imaging decoders and encoders on images built with Make or written byte by byte.
 * It covers EXIF orientation, shrink on load, round trips through every encoder, hand-made BMP and
 * TIFF files, damaged or truncated data, oversized headers, the caller's pixel limit, and the Plan
 * 9 palette with its dithering. The endian, chunk and file helpers let each test control exactly
 * which field is wrong. Decode gives either an image with its format and full size, or an error
 * message usually prefixed with the format's name.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "imaging/decode.h"
#include "imaging/encode.h"
#include "imaging/palette.h"
#include "test_images.h"

namespace imaging {
namespace {

using testing::At;
using testing::Make;
using testing::Pixel;

// A bitwise CRC, one bit per step. 0u - (crc & 1u) is all ones when the low bit is set, so the
// polynomial is XORed in only then, and the result is inverted, as PNG chunk checksums require.
uint32_t Crc32(std::string_view data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Most significant byte first, which is how PNG lengths and CRCs are stored.
std::string Be32(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// The length counts only the body, while the CRC covers the type and body together.
std::string PngChunk(std::string_view type, std::string_view body) {
  std::string typed = std::string(type) + std::string(body);
  return Be32(uint32_t(body.size())) + typed + Be32(Crc32(typed));
}

// A JPEG of `img` with an EXIF segment carrying `orientation`, in the given byte order.
std::string JpegWithOrientation(const Image& img, int orientation, bool big_endian) {
  std::string jpeg = EncodeJPEG(img, 100).value();
  auto u16 = [&](int v) {
    return big_endian ? std::string{char(v >> 8), char(v)} : std::string{char(v), char(v >> 8)};
  };
  auto u32 = [&](uint32_t v) {
    std::string s = Be32(v);
    return big_endian ? s : std::string(s.rbegin(), s.rend());
  };
  // The TIFF header holds the byte-order mark, 42, and offset 8, so the entry directory follows
  // the header at once; every later field uses the same byte order.
  std::string tiff = std::string(big_endian ? "MM" : "II") + u16(42) + u32(8);
  tiff += u16(2);                                                        // two entries
  tiff += u16(0x010F) + u16(2) + u32(4) + "Cam" + std::string(1, '\0');  // make, ignored
  // The orientation entry holds one 16-bit value, padded with a zero to fill its four-byte value
  // field.
  tiff += u16(0x0112) + u16(3) + u32(1) + u16(orientation) + u16(0);
  tiff += u32(0);
  const std::string payload = std::string("Exif\0\0", 6) + tiff;
  const std::string app1 =
      "\xFF\xE1" + std::string{char((payload.size() + 2) >> 8), char(payload.size() + 2)} + payload;
  // The new segment goes right after the first two bytes, the start-of-image marker, ahead of
  // everything the encoder wrote.
  return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

TEST(Decode, ExifOrientationsTurnTheImageUpright) {
  // 3x2 blocks of 16 pixels, each block its own colour; the table says where the stored
  // image's first two blocks of its top row land in the upright image (in blocks).
  const Pixel colours[2][3] = {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}},
                               {{255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}}};
  // The image is 48 x 32 pixels: block (bx, by) covers x from 16bx to 16bx+15 and y from 16by to
  // 16by+15.
  const Image stored = Make(48, 32, [&](int x, int y) { return colours[y / 16][x / 16]; });
  // Orientations 1 to 4 keep the 3 x 2 block layout, and 5 to 8 swap it to 2 x 3. For example,
  // orientation 6 sends block (0,0) to (1,0) and block (1,0) to (1,1) below it, so the top row
  // becomes the right column.
  struct {
    int orientation, w, h, first_x, first_y, second_x, second_y;
  } cases[] = {
      {1, 3, 2, 0, 0, 1, 0}, {2, 3, 2, 2, 0, 1, 0}, {3, 3, 2, 2, 1, 1, 1}, {4, 3, 2, 0, 1, 1, 1},
      {5, 2, 3, 0, 0, 0, 1}, {6, 2, 3, 1, 0, 1, 1}, {7, 2, 3, 1, 2, 1, 1}, {8, 2, 3, 0, 2, 0, 1},
  };
  // JPEG is lossy, so each colour channel only needs to match within 24, and alpha is ignored.
  auto near = [](Pixel a, Pixel b) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(a[c] - b[c]) > 24) return false;
    }
    return true;
  };
  for (const auto& c : cases) {
    for (bool big : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "orientation " << c.orientation << " big " << big);
      const std::string jpeg = JpegWithOrientation(stored, c.orientation, big);
      auto d = Decode(jpeg);
      ASSERT_TRUE(d) << d.error().message;
      const Image& img = d.value().image;
      ASSERT_EQ(img.width(), c.w * 16);
      ASSERT_EQ(img.height(), c.h * 16);
      EXPECT_EQ(d.value().full_width, c.w * 16);
      // Sampling 8 pixels into a 16-pixel block hits its centre, away from blur at block borders.
      EXPECT_TRUE(near(At(img, c.first_x * 16 + 8, c.first_y * 16 + 8), colours[0][0]));
      EXPECT_TRUE(near(At(img, c.second_x * 16 + 8, c.second_y * 16 + 8), colours[0][1]));
    }
  }
}

TEST(Decode, ShrinkOnLoadReducesJpegByThePermittedDivisor) {
  const Image src = Make(640, 480, [](int x, int y) {
    return Pixel{uint8_t(x), uint8_t(y), 0, 255};
  });
  const std::string jpeg = EncodeJPEG(src, 90).value();
  int asked_w = 0;
  DecodeOptions options;
  // The callback receives the full size and returns the divisor it allows. Here 4 turns 640 x 480
  // into 160 x 120, while full_width and full_height still report the stored size.
  options.max_shrink = [&](int w, int) {
    asked_w = w;
    return 4;
  };
  auto d = Decode(jpeg, options);
  ASSERT_TRUE(d);
  EXPECT_EQ(asked_w, 640);
  EXPECT_EQ(d.value().image.width(), 160);
  EXPECT_EQ(d.value().image.height(), 120);
  EXPECT_EQ(d.value().full_width, 640);
  EXPECT_EQ(d.value().full_height, 480);
}

TEST(Codecs, RoundTripEveryFormat) {
  const Image src = Make(37, 23, [](int x, int y) {
    // Columns 0 to 4 are fully transparent and the rest opaque; every channel stays in range,
    // since x*6 peaks at 216 and y*11 at 242.
    return Pixel{uint8_t(x * 6), uint8_t(y * 11), uint8_t(128), uint8_t(x < 5 ? 0 : 255)};
  });
  struct {
    Format format;
    int tolerance;  // per channel, for visible pixels
  } cases[] = {{Format::kPNG, 0}, {Format::kJPEG, 40}, {Format::kWebP, 40}, {Format::kGIF, 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatName(c.format));
    auto bytes = Encode(src, c.format, 90);
    ASSERT_TRUE(bytes) << bytes.error().message;
    // Sniff must recognise each encoder's output from its bytes alone.
    EXPECT_EQ(Sniff(bytes.value()), c.format);
    auto d = Decode(bytes.value());
    ASSERT_TRUE(d) << d.error().message;
    EXPECT_EQ(d.value().format, c.format);
    const Image& out = d.value().image;
    ASSERT_EQ(out.width(), 37);
    ASSERT_EQ(out.height(), 23);
    for (int y = 0; y < 23; ++y) {
      for (int x = 8; x < 37; ++x) {  // clear of the transparent edge
        for (int ch = 0; ch < 3; ++ch) {
          ASSERT_NEAR(At(out, x, y)[ch], At(src, x, y)[ch], c.tolerance) << x << "," << y;
        }
      }
    }
    if (c.format == Format::kPNG) {
      EXPECT_EQ(At(out, 0, 0)[3], 0);  // alpha kept
    }
    if (c.format == Format::kJPEG || c.format == Format::kGIF) {
      // No transparency: colour times opacity, so transparent pixels come out black.
      const Pixel p = At(out, 1, 10);
      // Pixel (1, 10) has alpha 0, so colour times opacity is near black; a sum of 30 allows for
      // encoder noise.
      EXPECT_LE(p[0] + p[1] + p[2], 30);
      EXPECT_EQ(p[3], 255);
    }
  }
}

std::string Le32(uint32_t v) {
  return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
std::string Le16(uint16_t v) {
  return {char(v), char(v >> 8)};
}

// A 24-bit bottom-up BMP of w x h, written by hand: pixel (x, y) is RGB (200, 100 + y, 10 x).
std::string HandMadeBMP(int w, int h) {
  std::string pixels;
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) pixels += {char(10 * x), char(100 + y), char(200)};  // BGR
    // For w = 3 a row holds 9 bytes, and (4 - 9 % 4) % 4 = 3 zero bytes bring it to 12.
    pixels += std::string(size_t((4 - 3 * w % 4) % 4), '\0');  // rows padded to 4 bytes
  }
  // Pixels start at byte 54, so the file size is 54 plus the pixel bytes; the positive height
  // matches the bottom row being written first.
  return "BM" + Le32(54 + uint32_t(pixels.size())) + Le32(0) + Le32(54) + Le32(40) + Le32(w) +
         Le32(h) + Le16(1) + Le16(24) + Le32(0) + Le32(uint32_t(pixels.size())) + Le32(2835) +
         Le32(2835) + Le32(0) + Le32(0) + pixels;
}

// An uncompressed RGB TIFF of w x h, one strip per row, written by hand: pixel (x, y) is
// RGB (10 x, 100 + y, 200). `lost_row` >= 0 points that row's strip past the end of the file.
std::string HandMadeTIFF(int w, int h, int lost_row = -1) {
  std::string rgb;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) rgb += {char(10 * x), char(100 + y), char(200)};
  }
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    return Le16(tag) + Le16(type) + Le32(count) + Le32(value);
  };
  // The layout is an 8-byte header, then the RGB rows, then the directory. bits_at skips the
  // 2-byte entry count, nine 12-byte entries and the 4-byte next-directory offset.
  const uint32_t row = uint32_t(3 * w), data_at = 8, ifd_at = data_at + uint32_t(rgb.size());
  const uint32_t bits_at = ifd_at + 2 + 9 * 12 + 4;
  // Three 16-bit sample sizes take 6 bytes, followed by h four-byte strip offsets and then h
  // four-byte strip lengths.
  const uint32_t offsets_at = bits_at + 6, counts_at = offsets_at + 4 * uint32_t(h);
  std::string tiff = "II" + Le16(42) + Le32(ifd_at) + rgb + Le16(9);
  tiff += entry(256, 3, 1, uint32_t(w)) + entry(257, 3, 1, uint32_t(h)) +
          entry(258, 3, 3, bits_at) + entry(259, 3, 1, 1) + entry(262, 3, 1, 2) +
          entry(273, 4, uint32_t(h), offsets_at) + entry(277, 3, 1, 3) + entry(278, 3, 1, 1) +
          entry(279, 4, uint32_t(h), counts_at);
  tiff += Le32(0) + Le16(8) + Le16(8) + Le16(8);
  // Row y's strip starts at 8 + 3w·y; the lost row points at offset 1000000 instead, far past the
  // end of this small file.
  for (int y = 0; y < h; ++y) tiff += Le32(y == lost_row ? 1000000 : data_at + row * uint32_t(y));
  for (int y = 0; y < h; ++y) tiff += Le32(row);
  return tiff;
}

TEST(Codecs, ReadsTheOtherFormats) {
  auto b = Decode(HandMadeBMP(3, 2));
  ASSERT_TRUE(b) << b.error().message;
  EXPECT_EQ(b.value().format, Format::kBMP);
  // Pixel (2, 1) was stored as bytes 20, 101, 200 in blue-green-red order, so it reads back as RGB
  // (200, 101, 20).
  EXPECT_EQ(At(b.value().image, 2, 1), (Pixel{200, 101, 20, 255}));

  auto t = Decode(HandMadeTIFF(3, 2));
  ASSERT_TRUE(t) << t.error().message;
  EXPECT_EQ(t.value().format, Format::kTIFF);
  EXPECT_EQ(At(t.value().image, 2, 1), (Pixel{20, 101, 200, 255}));
}

// BMP and TIFF readers make up the pixels a file lacks unless told otherwise: a file that
// ends before its last row is refused, also when a few bytes declare millions of rows, and
// so is a TIFF strip beyond the end of the file.
TEST(Codecs, FilesShorterThanTheirHeaderSaysAreErrors) {
  const std::string bmp = HandMadeBMP(3, 2);
  std::string tall = bmp;
  // Bytes 22 to 25 hold the height, after the signature and five four-byte fields, so a 78-byte
  // file now claims 6225926 rows.
  tall.replace(22, 4, Le32(6225926));
  // Dropping the last 3 bytes removes only the final row's padding.
  const std::string unpadded = bmp.substr(0, bmp.size() - 3);
  EXPECT_TRUE(Decode(unpadded)) << "the last row may lack its padding";
  // These are refused: a file missing one byte of pixel data, one whose height is far beyond its
  // data, and one cut off inside its header at 28 bytes.
  for (const std::string& bytes : {bmp.substr(0, bmp.size() - 4), tall, bmp.substr(0, 28)}) {
    auto d = Decode(bytes);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().message, "bmp: unexpected end of data");
  }
  auto t = Decode(HandMadeTIFF(3, 2, 1));
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().message.rfind("tiff: ", 0), 0u) << t.error().message;
}

TEST(Codecs, BadDataIsAnErrorNamingTheFormat) {
  const Image src = Make(64, 48, [](int x, int y) {
    return Pixel{uint8_t(x * 4), uint8_t(y * 5), 9, 255};
  });
  struct {
    Format format;
    std::string prefix;
  } formats[] = {{Format::kPNG, "png: "},
                 {Format::kJPEG, "jpeg: "},
                 {Format::kGIF, "gif: "},
                 {Format::kWebP, "webp: "}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.prefix);
    const std::string good = Encode(src, f.format, 80).value();
    // Each format gets three damaged inputs. Each must still fail with that format's prefix, so
    // the format is recognised from the damaged bytes.
    const std::string damaged[] = {
        good.substr(0, good.size() / 2),                             // truncated
        good.substr(0, 12) + std::string(good.size() - 12, '\x55'),  // garbage body
        good.substr(0, f.format == Format::kPNG    ? 8
                       : f.format == Format::kJPEG ? 3
                       : f.format == Format::kGIF  ? 6
                                                   : 12),  // signature only
    };
    for (const std::string& bytes : damaged) {
      auto d = Decode(bytes);
      ASSERT_FALSE(d);
      EXPECT_EQ(d.error().message.rfind(f.prefix, 0), 0u) << d.error().message;
    }
  }
  auto unknown = Decode("not an image at all");
  ASSERT_FALSE(unknown);
  // Bytes that match no signature get the generic image prefix.
  EXPECT_EQ(unknown.error().message, "image: unknown format");
  // Empty input and bare BMP or TIFF headers are refused too.
  EXPECT_FALSE(Decode(""));
  EXPECT_FALSE(Decode("BM\x10\0\0\0"));
  EXPECT_FALSE(Decode(std::string("II*\0\x08\0\0\0", 8)));
}

TEST(Codecs, DecompressionBombsAreRefusedBeforeAllocating) {
  // A PNG declaring 100,000 x 100,000 pixels and a GIF of 65535 x 65535.
  std::string ihdr = Be32(100000) + Be32(100000) + std::string("\x08\x06\0\0\0", 5);
  // Only IHDR declares the size, and the one-byte IDAT could never hold the pixels, so the refusal
  // must come from the header.
  const std::string png =
      "\x89PNG\r\n\x1A\n" + PngChunk("IHDR", ihdr) + PngChunk("IDAT", "x") + PngChunk("IEND", "");
  auto p = Decode(png);
  ASSERT_FALSE(p);
  EXPECT_NE(p.error().message.find("too large"), std::string::npos) << p.error().message;

  // The GIF likewise declares a huge size in a few bytes, and its error must also say too large.
  const std::string gif = std::string("GIF89a\xFF\xFF\xFF\xFF\0\0\0", 13) +
                          std::string(",\0\0\0\0\xFF\xFF\xFF\xFF\0\x02\x02\x4C\x01\0;", 17);
  auto g = Decode(gif);
  ASSERT_FALSE(g);
  EXPECT_NE(g.error().message.find("too large"), std::string::npos) << g.error().message;
}

TEST(Codecs, EveryDecoderKeepsTheCallersPixelLimit) {
  const Image src = Make(8, 6, [](int x, int y) { return Pixel{uint8_t(x), uint8_t(y), 9, 255}; });
  std::vector<std::string> files = {HandMadeBMP(8, 6), HandMadeTIFF(8, 6)};
  for (Format f : {Format::kPNG, Format::kJPEG, Format::kGIF, Format::kWebP}) {
    files.push_back(Encode(src, f, 80).value());
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(FormatName(Sniff(file)));
    DecodeOptions options;
    // 8 x 6 is exactly 48 pixels, so a limit of 48 passes and 47 fails, in all six formats.
    options.max_pixels = 48;
    EXPECT_TRUE(Decode(file, options));
    options.max_pixels = 47;
    auto d = Decode(file, options);
    ASSERT_FALSE(d);
    EXPECT_NE(d.error().message.find("too large"), std::string::npos) << d.error().message;
  }
}

TEST(Codecs, EmptyImagesCannotBeEncoded) {
  for (Format f : {Format::kJPEG, Format::kPNG, Format::kGIF, Format::kWebP}) {
    // A default Image has no pixels, and each of these encoders refuses it with a message
    // mentioning that.
    auto r = Encode(Image(), f, 75);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("no pixels"), std::string::npos);
  }
  // Encode gives no bytes for BMP, even for an image that has pixels.
  EXPECT_FALSE(Encode(Make(2, 2, [](int, int) { return Pixel{}; }), Format::kBMP, 75));
}

TEST(Palette, Plan9MapAndDiffusion) {
  const Palette& p = Plan9Palette();
  EXPECT_EQ(p[0], (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(p[255], (std::array<uint8_t, 3>{255, 255, 255}));
  std::set<std::array<uint8_t, 3>> distinct(p.begin(), p.end());
  EXPECT_EQ(distinct.size(), 256u);
  for (int r = 0; r < 256; r += 17) {
    for (int g = 3; g < 256; g += 29) {
      for (int b = 7; b < 256; b += 41) {
        // The nearest colour is found by brute force over all entries. Distances are compared, not
        // indices, so an equally near entry also passes.
        int best = INT_MAX;
        for (const auto& c : p) {
          best = std::min(
              best, (c[0] - r) * (c[0] - r) + (c[1] - g) * (c[1] - g) + (c[2] - b) * (c[2] - b));
        }
        const auto& got = p[size_t(NearestPlan9(r, g, b))];
        ASSERT_EQ(
            (got[0] - r) * (got[0] - r) + (got[1] - g) * (got[1] - g) + (got[2] - b) * (got[2] - b),
            best);
      }
    }
  }
  // A gradient between palette colours: diffusion keeps the average of every strip close to
  // the source, where the nearest colour alone would be off by up to half a palette step.
  const Image grad = Make(256, 32, [](int x, int) { return Pixel{uint8_t(x), 90, 40, 255}; });
  const std::vector<uint8_t> idx = DitherPlan9(grad);
  for (int strip = 0; strip < 256; strip += 16) {
    double sum[3] = {0, 0, 0};
    for (int y = 0; y < 32; ++y) {
      for (int x = strip; x < strip + 16; ++x) {
        for (int c = 0; c < 3; ++c) sum[c] += p[idx[size_t(y * 256 + x)]][size_t(c)];
      }
    }
    // Each strip is 16 columns by 32 rows, 512 pixels. Red runs from strip to strip+15, so its
    // mean is strip + 7.5, e.g. 7.5 for the first strip.
    EXPECT_NEAR(sum[0] / 512, strip + 7.5, 4) << strip;
    EXPECT_NEAR(sum[1] / 512, 90, 4) << strip;
    EXPECT_NEAR(sum[2] / 512, 40, 4) << strip;
  }
  // The GIF holds exactly these indices' colours.
  auto gif = Decode(EncodeGIF(grad).value());
  ASSERT_TRUE(gif);
  // Row 5 of the decoded GIF must equal the palette colours of DitherPlan9's indices exactly,
  // pixel for pixel.
  for (int x = 0; x < 256; ++x) {
    const Pixel px = At(gif.value().image, x, 5);
    const auto& want = p[idx[size_t(5 * 256 + x)]];
    ASSERT_EQ((std::array<uint8_t, 3>{px[0], px[1], px[2]}), want);
  }
}

}  // namespace
}  // namespace imaging
