// BMP (stb_image), TIFF (libtiff) and WebP (libwebp).
#include <algorithm>
#include <cstring>
#include <string>

#include <stb/stb_image.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include "imaging/decode.h"
#include "imaging/encode.h"

namespace imaging {
namespace {

// Undoes premultiplied alpha in place.
void Unpremultiply(Image& image) {
  // Example: alpha 128 with a stored channel of 64 gives (64*255 + 64)/128 = 128. min caps a
  // channel that exceeds its alpha at 255, and alpha 0 yields black.
  uint8_t* p = image.data();
  for (size_t i = 0, n = image.size_bytes(); i < n; i += 4) {
    const unsigned a = p[i + 3];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) {
      p[i + c] = a == 0 ? 0 : uint8_t(std::min(255u, (p[i + c] * 255u + a / 2) / a));
    }
  }
}

struct TiffSource {
  std::string_view data;
  toff_t pos = 0;
};

// Returns 0 at or past the end. TiffSeek may have moved pos beyond data.size().
tsize_t TiffRead(thandle_t h, tdata_t dst, tsize_t n) {
  auto* s = static_cast<TiffSource*>(h);
  if (n <= 0 || s->pos >= s->data.size()) return 0;
  const size_t take = std::min(size_t(n), size_t(s->data.size() - s->pos));
  std::memcpy(dst, s->data.data() + s->pos, take);
  s->pos += take;
  return tsize_t(take);
}

// The handle is opened for reading only, so writes report zero bytes.
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) {
  return 0;
}

// The base comes from whence (SEEK_SET counts from 0). The position is not limited to the data's
// size.
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<TiffSource*>(h);
  toff_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->data.size() : 0;
  s->pos = base + off;
  return s->pos;
}

// Nothing is owned here; the bytes belong to the caller of DecodeTIFF.
int TiffClose(thandle_t) {
  return 0;
}
toff_t TiffSize(thandle_t h) {
  return static_cast<TiffSource*>(h)->data.size();
}

// Keeps only the first error, formatted into at most 255 characters, and ignores later errors.
int TiffOnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* message = static_cast<std::string*>(user);
  if (message->empty()) {
    char buf[256];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    *message = buf;
  }
  return 1;
}

int TiffOnWarning(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

// Reads `bytes` bytes at `at`, lowest first: the bytes 28 00 00 00 give 40. The caller keeps at +
// bytes within the data.
uint32_t LittleEndian(std::string_view d, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | uint8_t(d[at + size_t(i)]);
  return v;
}

// stb_image reads past the end of a BMP as zero bytes, so a truncated file would decode
// into made-up pixels: the rows the header declares must all be there (the last one may
// lack its padding). Only uncompressed BMPs get this far; stb_image refuses the others.
Status CheckBMPLength(std::string_view d, int width, int height) {
  // 30 bytes cover every field read below, the last of which ends at offset 30.
  if (d.size() < 30) return Fail("bmp: unexpected end of data");
  // The header size is at offset 14. A 12-byte core header keeps the bit count at offset 24; the
  // longer headers keep it at 28.
  const size_t bpp_at = LittleEndian(d, 14, 4) == 12 ? 24 : 28;
  const uint64_t bpp = LittleEndian(d, bpp_at, 2);
  // Example: width 3 at 24 bits gives a 9-byte row, padded to 12. With height 2 and pixel data at
  // offset 54, need = 54 + 12*1 + 9 = 75 bytes.
  const uint64_t row = (uint64_t(width) * bpp + 7) / 8;
  const uint64_t need =
      uint64_t(LittleEndian(d, 10, 4)) + (row + 3) / 4 * 4 * uint64_t(height - 1) + row;
  if (need > d.size()) return Fail("bmp: unexpected end of data");
  return {};
}

}  // namespace

Result<Image> DecodeBMP(std::string_view data, const DecodeOptions& options) {
  // stb_image takes the length as an int.
  if (data.size() > size_t(INT32_MAX)) return Fail("bmp: file too large");
  const auto* bytes = reinterpret_cast<const stbi_uc*>(data.data());
  int w = 0, h = 0, channels = 0;
  // Only the header is read here, so the size limit applies before any pixels are allocated.
  if (!stbi_info_from_memory(bytes, int(data.size()), &w, &h, &channels)) {
    return Fail(std::string("bmp: ") + stbi_failure_reason());
  }
  if (Status size = CheckSize(w, h, options.max_pixels); !size) {
    return Fail("bmp: " + size.error().message);
  }
  // CheckBMPLength's errors already carry the "bmp: " prefix.
  if (Status length = CheckBMPLength(data, w, h); !length) return length.error();
  // Requesting 4 channels yields RGBA whatever the file stores, which matches Image's 4 bytes per
  // pixel for the memcpy.
  stbi_uc* pixels = stbi_load_from_memory(bytes, int(data.size()), &w, &h, &channels, 4);
  if (!pixels) return Fail(std::string("bmp: ") + stbi_failure_reason());
  Image image(w, h);
  std::memcpy(image.data(), pixels, image.size_bytes());
  stbi_image_free(pixels);
  return image;
}

// The handlers route libtiff's first error into `message`. Single allocations inside libtiff are
// capped at kMaxPixels*4 bytes.
Result<Image> DecodeTIFF(std::string_view data, const DecodeOptions& options) {
  std::string message;
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffOnError, &message);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffOnWarning, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(kMaxPixels) * 4);
  TiffSource source{data};
  // In libtiff's mode string, "r" opens for reading and "m" turns off memory mapping.
  TIFF* tif = TIFFClientOpenExt("image", "rm", &source, TiffRead, TiffWrite, TiffSeek, TiffClose,
                                TiffSize, nullptr, nullptr, opts);
  TIFFOpenOptionsFree(opts);
  auto failed = [&](const std::string& fallback) {
    return Fail("tiff: " + (message.empty() ? fallback : message));
  };
  if (!tif) return failed("cannot read file");
  uint32_t w = 0, h = 0;
  // A missing tag leaves its value 0.
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  // Only a placeholder: every branch below overwrites it.
  Result<Image> out = Fail("");
  char reason[1024];
  if (Status size = CheckSize(w, h, options.max_pixels); !size) {
    out = Fail("tiff: " + size.error().message);
  } else if (!TIFFRGBAImageOK(tif, reason)) {
    out = Fail(std::string("tiff: ") + reason);
  } else {
    Image image{int(w), int(h)};
    // The RGBA interface yields each pixel as a 32-bit word, premultiplied.
    if (TIFFReadRGBAImageOriented(tif, w, h, reinterpret_cast<uint32_t*>(image.data()),
                                  ORIENTATION_TOPLEFT, 1)) {
      // Each 4-byte word is copied out whole before its bytes are overwritten. TIFFGetR and the
      // others extract the channels from that word, so the RGBA byte order comes out the same on
      // any host.
      for (size_t i = 0, n = size_t(w) * h; i < n; ++i) {
        uint32_t v;
        std::memcpy(&v, image.data() + 4 * i, 4);
        uint8_t* p = image.data() + 4 * i;
        p[0] = uint8_t(TIFFGetR(v)), p[1] = uint8_t(TIFFGetG(v));
        p[2] = uint8_t(TIFFGetB(v)), p[3] = uint8_t(TIFFGetA(v));
      }
      Unpremultiply(image);
      out = std::move(image);
    } else {
      out = failed("cannot decode image");
    }
  }
  // Reached on every path after a successful open, so the handle is closed before returning.
  TIFFClose(tif);
  return out;
}

Result<Image> DecodeWebP(std::string_view data, const DecodeOptions& options) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  int w = 0, h = 0;
  // WebPGetInfo reads only the header, so the size check comes before the allocation.
  if (!WebPGetInfo(bytes, data.size(), &w, &h)) return Fail("webp: invalid data");
  if (Status size = CheckSize(w, h, options.max_pixels); !size) {
    return Fail("webp: " + size.error().message);
  }
  Image image(w, h);
  // Decodes straight into the Image's buffer at its stride, with no intermediate copy.
  if (!WebPDecodeRGBAInto(bytes, data.size(), image.data(), image.size_bytes(),
                          int(image.stride()))) {
    return Fail("webp: cannot decode image");
  }
  return image;
}

Result<std::string> EncodeWebP(const Image& image, int quality) {
  if (image.empty()) return Fail("webp: image has no pixels");
  if (image.width() > WEBP_MAX_DIMENSION || image.height() > WEBP_MAX_DIMENSION) {
    return Fail("webp: image too large to encode");
  }
  // Clamped to 1..100: 0 becomes 1 and 150 becomes 100.
  quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
  uint8_t* out = nullptr;
  const size_t n = WebPEncodeRGBA(image.data(), image.width(), image.height(), int(image.stride()),
                                  float(quality), &out);
  // A return of 0 means failure.
  if (n == 0) {
    WebPFree(out);
    return Fail("webp: encoding failed");
  }
  std::string bytes(reinterpret_cast<const char*>(out), n);
  WebPFree(out);
  return bytes;
}

}  // namespace imaging
