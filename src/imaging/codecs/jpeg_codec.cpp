// JPEG through libjpeg-turbo. libjpeg reports fatal errors through error_exit, which must
// not return: it longjmps back to the decoding function, which turns the message into an
// error value. Only plain C objects live between setjmp and a possible longjmp.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <jpeglib.h>
// jpeglib.h needs <cstdio> first; jerror.h names the warning codes.
#include <jerror.h>

#include "imaging/decode.h"
#include "imaging/encode.h"

namespace imaging {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated;
};

void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  longjmp(err->jump, 1);
}

// Warnings are not printed; running out of data is remembered, since libjpeg then makes up
// the rest of the image instead of failing: the row loops stop there (the file is refused
// anyway), so that a few bytes declaring a huge image cost no more than their own length.
void EmitMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) err->truncated = true;
}

void InitErrors(ErrorManager* err) {
  jpeg_std_error(&err->pub);
  err->pub.error_exit = ErrorExit;
  err->pub.emit_message = EmitMessage;
  err->pub.output_message = [](j_common_ptr) {};
  err->message[0] = '\0';
  err->truncated = false;
}

constexpr int kExifMarker = JPEG_APP0 + 1;

int FindOrientation(j_decompress_ptr cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
    if (m->marker != kExifMarker) continue;
    int o =
        ExifOrientation(std::string_view(reinterpret_cast<const char*>(m->data), m->data_length));
    if (o != 1) return o;
  }
  return 1;
}

// Adobe CMYK JPEGs store inverted samples (255 = no ink), others plain ones; libjpeg hands
// them over as they are.
void CMYKToRGBA(uint8_t* row, int width, bool inverted) {
  for (int x = 0; x < width; ++x) {
    uint8_t* p = row + size_t(x) * 4;
    if (!inverted) {
      for (int c = 0; c < 4; ++c) p[c] = uint8_t(255 - p[c]);
    }
    const unsigned k = p[3];
    p[0] = uint8_t((p[0] * k + 127) / 255);
    p[1] = uint8_t((p[1] * k + 127) / 255);
    p[2] = uint8_t((p[2] * k + 127) / 255);
    p[3] = 255;
  }
}

struct DecodeState {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  int orientation;
  int full_width;
  int full_height;
  bool cmyk;
};

// Reads the header, picks the reduction and checks the size. False on a libjpeg error.
// Separate from the pixel loop so that no C++ object is live when libjpeg longjmps.
bool StartDecode(DecodeState* s, std::string_view data, const DecodeOptions& options,
                 std::string* refusal) {
  if (setjmp(s->err.jump)) return false;
  jpeg_create_decompress(&s->cinfo);
  jpeg_mem_src(&s->cinfo, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  jpeg_save_markers(&s->cinfo, kExifMarker, 0xFFFF);
  jpeg_read_header(&s->cinfo, TRUE);
  s->orientation = FindOrientation(&s->cinfo);
  const bool turned = s->orientation >= 5 && s->orientation <= 8;
  const int w = int(s->cinfo.image_width);
  const int h = int(s->cinfo.image_height);
  s->full_width = turned ? h : w;
  s->full_height = turned ? w : h;
  if (Status size = CheckSize(w, h, options.max_pixels); !size) {
    *refusal = size.error().message;
    return true;
  }
  const J_COLOR_SPACE in = s->cinfo.jpeg_color_space;
  s->cmyk = in == JCS_CMYK || in == JCS_YCCK;
  s->cinfo.out_color_space = s->cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  int shrink = options.max_shrink ? options.max_shrink(s->full_width, s->full_height) : 1;
  s->cinfo.scale_num = 1;
  s->cinfo.scale_denom = shrink >= 8 ? 8 : shrink >= 4 ? 4 : shrink >= 2 ? 2 : 1;
  jpeg_start_decompress(&s->cinfo);
  return true;
}

bool ReadRows(DecodeState* s, uint8_t* pixels, size_t stride) {
  if (setjmp(s->err.jump)) return false;
  while (s->cinfo.output_scanline < s->cinfo.output_height && !s->err.truncated) {
    JSAMPROW row = pixels + stride * s->cinfo.output_scanline;
    jpeg_read_scanlines(&s->cinfo, &row, 1);
  }
  if (!s->err.truncated) jpeg_finish_decompress(&s->cinfo);
  return true;
}

// Hands the rows [first, end) to the resampler through one row buffer, skipping the rest.
bool StreamRows(DecodeState* s, RowResampler* sink, uint8_t* row_buffer) {
  if (setjmp(s->err.jump)) return false;
  const JDIMENSION first = JDIMENSION(sink->first_row());
  const JDIMENSION end = std::min(JDIMENSION(sink->end_row()), s->cinfo.output_height);
  if (first > 0) jpeg_skip_scanlines(&s->cinfo, first);
  while (s->cinfo.output_scanline < end && !s->err.truncated) {
    const int y = int(s->cinfo.output_scanline);
    JSAMPROW row = row_buffer;
    jpeg_read_scanlines(&s->cinfo, &row, 1);
    sink->Row(y, row_buffer);
  }
  // The rows below are not needed; running out of data there is still a damaged file.
  if (end < s->cinfo.output_height && !s->err.truncated) {
    jpeg_skip_scanlines(&s->cinfo, s->cinfo.output_height - end);
  }
  if (!s->err.truncated) jpeg_finish_decompress(&s->cinfo);
  return true;
}

struct EncodeState {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  unsigned char* out;
  unsigned long out_size;
};

bool Compress(EncodeState* s, const Image& image, int quality, uint8_t* rgb) {
  if (setjmp(s->err.jump)) return false;
  jpeg_create_compress(&s->cinfo);
  jpeg_mem_dest(&s->cinfo, &s->out, &s->out_size);
  s->cinfo.image_width = JDIMENSION(image.width());
  s->cinfo.image_height = JDIMENSION(image.height());
  s->cinfo.input_components = 3;
  s->cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&s->cinfo);
  jpeg_set_quality(&s->cinfo, quality, TRUE);
  jpeg_start_compress(&s->cinfo, TRUE);
  while (s->cinfo.next_scanline < s->cinfo.image_height) {
    const uint8_t* src = image.row(int(s->cinfo.next_scanline));
    // No transparency in JPEG: colour times opacity, so transparent pixels become black.
    for (int x = 0; x < image.width(); ++x) {
      const unsigned a = src[4 * x + 3];
      for (int c = 0; c < 3; ++c) {
        rgb[3 * x + c] = a == 255 ? src[4 * x + c] : uint8_t((src[4 * x + c] * a + 127) / 255);
      }
    }
    JSAMPROW row = rgb;
    jpeg_write_scanlines(&s->cinfo, &row, 1);
  }
  jpeg_finish_compress(&s->cinfo);
  return true;
}

}  // namespace

Result<Decoded> DecodeJPEG(std::string_view data, const DecodeOptions& options) {
  DecodeState s{};
  InitErrors(&s.err);
  s.cinfo.err = &s.err.pub;
  std::string refusal;
  Decoded out;
  bool ok = StartDecode(&s, data, options, &refusal);
  RowResampler* sink = nullptr;
  if (ok && refusal.empty() && options.rows && s.orientation == 1 && !s.cmyk) {
    sink = options.rows(int(s.cinfo.output_width), int(s.cinfo.output_height), s.full_width,
                        s.full_height, true);
  }
  if (ok && refusal.empty() && sink) {
    std::unique_ptr<uint8_t[]> row(new uint8_t[size_t(s.cinfo.output_width) * 4]);
    ok = StreamRows(&s, sink, row.get());
  } else if (ok && refusal.empty()) {
    out.image = Image(int(s.cinfo.output_width), int(s.cinfo.output_height));
    ok = ReadRows(&s, out.image.data(), out.image.stride());
  }
  const std::string message = s.err.message;
  const bool truncated = s.err.truncated;
  const bool adobe = s.cinfo.saw_Adobe_marker;
  jpeg_destroy_decompress(&s.cinfo);
  if (!ok) return Fail("jpeg: " + message);
  if (!refusal.empty()) return Fail("jpeg: " + refusal);
  if (truncated) return Fail("jpeg: unexpected end of data");
  if (s.cmyk) {
    for (int y = 0; y < out.image.height(); ++y) {
      CMYKToRGBA(out.image.row(y), out.image.width(), adobe);
    }
  }
  out.image = Orient(std::move(out.image), s.orientation);
  out.format = Format::kJPEG;
  out.full_width = s.full_width;
  out.full_height = s.full_height;
  return out;
}

Result<std::string> EncodeJPEG(const Image& image, int quality) {
  if (image.empty()) return Fail("jpeg: image has no pixels");
  if (image.width() > JPEG_MAX_DIMENSION || image.height() > JPEG_MAX_DIMENSION) {
    return Fail("jpeg: image too large to encode");
  }
  quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
  EncodeState s{};
  InitErrors(&s.err);
  s.cinfo.err = &s.err.pub;
  std::unique_ptr<uint8_t[]> rgb(new uint8_t[size_t(image.width()) * 3]);
  const bool ok = Compress(&s, image, quality, rgb.get());
  std::string out;
  if (ok) out.assign(reinterpret_cast<const char*>(s.out), s.out_size);
  const std::string message = s.err.message;
  jpeg_destroy_compress(&s.cinfo);
  free(s.out);
  if (!ok) return Fail("jpeg: " + message);
  return out;
}

}  // namespace imaging
