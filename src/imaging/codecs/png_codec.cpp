// PNG through libpng. libpng reports fatal errors by calling our error function, which
// longjmps back to the function that called setjmp; only plain C objects live there.
#include <csetjmp>
#include <cstring>
#include <memory>
#include <string>

#include <png.h>

#include "imaging/decode.h"
#include "imaging/encode.h"

namespace imaging {
namespace {

// Shared by reading and writing. data, size and pos serve reading, out collects written bytes, and
// message is filled by OnError. It is registered as both the error pointer and the I/O pointer.
struct IoState {
  const char* data;
  size_t size;
  size_t pos;
  std::string* out;
  char message[200];
};

// Copies the text (at most 199 characters) and jumps to the setjmp of whichever helper is running,
// so it never returns to libpng.
void OnError(png_structp png, png_const_charp msg) {
  auto* io = static_cast<IoState*>(png_get_error_ptr(png));
  std::snprintf(io->message, sizeof io->message, "%s", msg);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// A short read raises a libpng error instead of returning partial data. size - pos cannot
// underflow because pos only grows by checked amounts.
void ReadData(png_structp png, png_bytep dst, size_t n) {
  auto* io = static_cast<IoState*>(png_get_io_ptr(png));
  if (io->size - io->pos < n) png_error(png, "unexpected end of data");
  std::memcpy(dst, io->data + io->pos, n);
  io->pos += n;
}

void WriteData(png_structp png, png_bytep src, size_t n) {
  static_cast<IoState*>(png_get_io_ptr(png))->out->append(reinterpret_cast<const char*>(src), n);
}

// Reads the header and sets the transformations to 8-bit RGBA. Answers false on a libpng
// error; leaves width and height 0 for a size that must not be allocated.
bool ReadHeader(png_structp png, png_infop info, int64_t max_pixels, png_uint_32* width,
                png_uint_32* height, int* passes, bool* opaque) {
  // Each helper calls setjmp itself so that the jump target belongs to a live frame.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  int depth, color, interlace;
  png_get_IHDR(png, info, width, height, &depth, &color, &interlace, nullptr, nullptr);
  // An oversized image returns true before any transformation is set up. DecodePNG repeats the
  // check and refuses without allocating.
  if (!CheckSize(*width, *height, max_pixels)) return true;
  // Expands palettes and low-depth grey to 8 bits and turns tRNS into alpha. strip_16 then cuts
  // 16-bit samples to 8.
  png_set_expand(png);
  png_set_strip_16(png);
  if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  *opaque = !(color & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS);
  if (*opaque) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  *passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Guards that the transformations really produced 4 bytes per pixel, the layout the buffers
  // below assume.
  if (png_get_rowbytes(png, info) != size_t(*width) * 4) png_error(png, "unsupported pixel layout");
  return true;
}

bool ReadPixels(png_structp png, png_infop info, uint8_t* pixels, size_t stride, png_uint_32 height,
                int passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  // An interlaced image is read pass by pass over the same rows, so the full image buffer must
  // keep what earlier passes wrote.
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, pixels + stride * y, nullptr);
  }
  png_read_end(png, nullptr);
  return true;
}

// Hands every row to the resampler through one row buffer (a non-interlaced image).
bool StreamPixels(png_structp png, png_infop info, RowResampler* sink, uint8_t* row,
                  png_uint_32 height) {
  // Used only for a single pass, since one reused row buffer cannot accumulate interlace passes.
  if (setjmp(png_jmpbuf(png))) return false;
  for (png_uint_32 y = 0; y < height; ++y) {
    png_read_row(png, row, nullptr);
    sink->Row(int(y), row);
  }
  png_read_end(png, nullptr);
  return true;
}

// For an opaque image, each row is copied into `rgb` (width*3 bytes) without alpha and written as
// RGB.
bool WritePNG(png_structp png, png_infop info, const Image& image, bool opaque, uint8_t* rgb) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height(); ++y) {
    const uint8_t* row = image.row(y);
    if (opaque) {
      for (int x = 0; x < image.width(); ++x) std::memcpy(rgb + 3 * x, row + 4 * x, 3);
      row = rgb;
    }
    png_write_row(png, const_cast<png_bytep>(row));
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

Result<Image> DecodePNG(std::string_view data, const DecodeOptions& options) {
  IoState io{data.data(), data.size(), 0, nullptr, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, OnError, OnWarning);
  if (!png) return Fail("png: out of memory");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return Fail("png: out of memory");
  }
  png_set_read_fn(png, &io, ReadData);
  png_uint_32 width = 0, height = 0;
  int passes = 1;
  bool opaque = true;
  Image image;
  bool ok = ReadHeader(png, info, options.max_pixels, &width, &height, &passes, &opaque);
  // This check decides the refusal; ReadHeader's early return carries no error.
  Status size = CheckSize(width, height, options.max_pixels);
  RowResampler* sink = nullptr;
  // The resampler may answer null, in which case the whole image is decoded into `image` instead.
  if (ok && size && passes == 1 && options.rows) {
    sink = options.rows(int(width), int(height), int(width), int(height), opaque);
  }
  if (ok && size && sink) {
    std::unique_ptr<uint8_t[]> row(new uint8_t[size_t(width) * 4]);
    ok = StreamPixels(png, info, sink, row.get(), height);
  } else if (ok && size) {
    image = Image(int(width), int(height));
    ok = ReadPixels(png, info, image.data(), image.stride(), height, passes);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  // A libpng error takes precedence over the size refusal. After streaming, the returned image is
  // empty.
  if (!ok) return Fail(std::string("png: ") + io.message);
  if (!size) return Fail("png: " + size.error().message);
  return image;
}

Result<std::string> EncodePNG(const Image& image) {
  if (image.empty()) return Fail("png: image has no pixels");
  std::string out;
  IoState io{nullptr, 0, 0, &out, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, OnError, OnWarning);
  if (!png) return Fail("png: out of memory");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return Fail("png: out of memory");
  }
  png_set_write_fn(png, &io, WriteData, nullptr);
  // Fully opaque images are written as RGB, which drops the alpha channel.
  const bool opaque = image.Opaque();
  std::unique_ptr<uint8_t[]> rgb(new uint8_t[size_t(image.width()) * 3]);
  const bool ok = WritePNG(png, info, image, opaque, rgb.get());
  png_destroy_write_struct(&png, &info);
  if (!ok) return Fail(std::string("png: ") + io.message);
  return out;
}

}  // namespace imaging
