// GIF through giflib: the first frame on its logical screen, and single-frame encoding with
// the Plan 9 palette.
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>

#include "imaging/decode.h"
#include "imaging/encode.h"
#include "imaging/palette.h"

namespace imaging {
namespace {

// Cursor over the caller's bytes. pos never passes data.size(), because ReadFn advances it by at
// most the bytes that remain.
struct Reader {
  std::string_view data;
  size_t pos = 0;
};

// giflib's input callback. A negative request counts as zero. Near the end it copies only what is
// left: with 10 bytes remaining and n = 16, it copies 10 and returns 10, and giflib treats the
// short count as an error.
int ReadFn(GifFileType* gif, GifByteType* dst, int n) {
  auto* r = static_cast<Reader*>(gif->UserData);
  const size_t take = std::min(size_t(n < 0 ? 0 : n), r->data.size() - r->pos);
  std::memcpy(dst, r->data.data() + r->pos, take);
  r->pos += take;
  return int(take);
}

// Output callback for EGifOpen, whose UserData is the std::string being built. It always reports
// all n bytes as written.
int WriteFn(GifFileType* gif, const GifByteType* src, int n) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(src), size_t(n));
  return n;
}

// GifErrorString can answer null for an unknown code, hence the fallback text.
std::string GifMessage(int code) {
  const char* text = GifErrorString(code);
  return std::string("gif: ") + (text ? text : "decoding failed");
}

// Lets the unique_ptr close the decoder on every return path of DecodeGIF. The close's own error
// code is dropped.
struct GifCloser {
  void operator()(GifFileType* gif) const {
    int err;
    DGifCloseFile(gif, &err);
  }
};

// Walks the records up to the first image descriptor and decodes only that frame. A graphics
// control extension met on the way sets the transparent index, and a later one overrides an
// earlier one.
Result<Image> ReadFirstFrame(GifFileType* gif, int64_t max_pixels) {
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return Fail(GifMessage(gif->Error));
    if (type == TERMINATE_RECORD_TYPE) return Fail("gif: no image in file");
    if (type == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* ext;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return Fail(GifMessage(gif->Error));
      // ext[0] is the block's length; a graphics control block needs its 4 bytes.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) {
          transparent = gcb.TransparentColor;
        }
      }
      // The remaining sub-blocks must be consumed, or the next DGifGetRecordType would start in
      // the middle of this extension.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return Fail(GifMessage(gif->Error));
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return Fail(GifMessage(gif->Error));
    const GifImageDesc& d = gif->Image;
    // The frame's local colour table takes precedence over the global one.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map) return Fail("gif: no colour table");
    if (Status size = CheckSize(d.Width, d.Height, max_pixels); !size)
      return Fail("gif: " + size.error().message);
    // The frame is placed on the logical screen, unless it does not fit there.
    const bool inside = d.Left + d.Width <= gif->SWidth && d.Top + d.Height <= gif->SHeight;
    // Example: a 100x80 screen with a 40x30 frame at (70,10) gives 70+40 = 110 > 100, so the
    // canvas is just the 40x30 frame at offset (0,0).
    const int cw = inside ? gif->SWidth : d.Width;
    const int ch = inside ? gif->SHeight : d.Height;
    const int ox = inside ? d.Left : 0;
    const int oy = inside ? d.Top : 0;
    if (Status size = CheckSize(cw, ch, max_pixels); !size)
      return Fail("gif: " + size.error().message);
    Image image(cw, ch);
    // Pixels the frame leaves uncovered, transparent indices and indices past the table all stay
    // transparent black (0,0,0,0).
    std::memset(image.data(), 0, image.size_bytes());
    std::vector<GifPixelType> line(size_t(d.Width));
    auto put = [&](int y) {
      uint8_t* dst = image.row(oy + y) + size_t(ox) * 4;
      for (int x = 0; x < d.Width; ++x, dst += 4) {
        const int i = line[size_t(x)];
        if (i == transparent || i >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[i];
        dst[0] = c.Red, dst[1] = c.Green, dst[2] = c.Blue, dst[3] = 255;
      }
    };
    if (d.Interlace) {
      // Interlaced rows arrive in four passes. For a height of 10, the row order is 0,8 then 4
      // then 2,6 then 1,3,5,7,9, so each of the 10 rows is filled once.
      static constexpr int kStart[] = {0, 4, 2, 1};
      static constexpr int kStep[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (int y = kStart[pass]; y < d.Height; y += kStep[pass]) {
          if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) {
            return Fail(GifMessage(gif->Error));
          }
          put(y);
        }
      }
    } else {
      for (int y = 0; y < d.Height; ++y) {
        if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR)
          return Fail(GifMessage(gif->Error));
        put(y);
      }
    }
    return image;
  }
}

}  // namespace

// The screen size is checked only when both sides are positive. A zero screen makes `inside` false
// for any frame of positive size, so the frame's own size sets the canvas.
Result<Image> DecodeGIF(std::string_view data, const DecodeOptions& options) {
  Reader reader{data};
  int err = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, ReadFn, &err));
  if (!gif) return Fail(GifMessage(err));
  if (gif->SWidth > 0 && gif->SHeight > 0) {
    if (Status size = CheckSize(gif->SWidth, gif->SHeight, options.max_pixels); !size) {
      return Fail("gif: " + size.error().message);
    }
  }
  return ReadFirstFrame(gif.get(), options.max_pixels);
}

Result<std::string> EncodeGIF(const Image& image) {
  if (image.empty()) return Fail("gif: image has no pixels");
  // GIF stores width and height in 16-bit fields.
  if (image.width() > 0xFFFF || image.height() > 0xFFFF) {
    return Fail("gif: image too large to encode");
  }
  // One palette index per pixel in rows of image.width() bytes, which is how the line loop below
  // slices it.
  const std::vector<uint8_t> indices = DitherPlan9(image);
  std::string out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, WriteFn, &err);
  if (!gif) return Fail(GifMessage(err));
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  if (!map) {
    EGifCloseFile(gif, &err);
    return Fail("gif: out of memory");
  }
  const auto& palette = Plan9Palette();
  for (int i = 0; i < 256; ++i) {
    map->Colors[i] = GifColorType{palette[i][0], palette[i][1], palette[i][2]};
  }
  // The arguments 8 and 0 are the colour resolution and the background index. The screen and the
  // single frame are the same size, at (0,0) and not interlaced.
  bool ok = EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < image.height(); ++y) {
    auto* row = const_cast<GifPixelType*>(indices.data() + size_t(y) * image.width());
    ok = EGifPutLine(gif, row, image.width()) == GIF_OK;
  }
  // Read before EGifCloseFile, which releases gif.
  const int put_error = gif->Error;
  GifFreeMapObject(map);
  const bool closed = EGifCloseFile(gif, &err) == GIF_OK;
  // A failure while writing is reported ahead of a failure while closing.
  if (!ok) return Fail(GifMessage(put_error));
  if (!closed) return Fail(GifMessage(err));
  return out;
}

}  // namespace imaging
