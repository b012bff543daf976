#!/usr/bin/python3
"""Writes the seeds of the image_decode harness into fuzz/corpus/image_decode/: tiny images
(a few hundred bytes each) in every format the decoder reads, in the variants its code
paths tell apart. Needs python3-pil. Run it again only to change the seeds.
"""
import io
import os

from PIL import Image

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "image_decode")


def picture(mode="RGB", size=(9, 6)):
    """An asymmetric picture: a gradient with a corner mark, so orientation shows."""
    im = Image.new("RGBA", size)
    w, h = size
    for y in range(h):
        for x in range(w):
            im.putpixel((x, y), (x * 255 // w, y * 255 // h, 128, 255 if x + y > 2 else 0))
    im.putpixel((0, 0), (255, 0, 0, 255))
    return im.convert(mode)


def exif_orientation(value):
    exif = Image.Exif()
    exif[0x0112] = value
    return exif.tobytes()


def save(name, im, fmt, **options):
    buf = io.BytesIO()
    im.save(buf, fmt, **options)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(buf.getvalue())


def main():
    os.makedirs(OUT, exist_ok=True)
    rgb, rgba = picture("RGB"), picture("RGBA")
    save("baseline.jpg", rgb, "JPEG", quality=80)
    save("progressive.jpg", rgb, "JPEG", quality=80, progressive=True)
    save("gray.jpg", picture("L"), "JPEG")
    save("cmyk.jpg", picture("CMYK"), "JPEG")
    save("exif6.jpg", rgb, "JPEG", exif=exif_orientation(6))
    save("exif3.jpg", rgb, "JPEG", exif=exif_orientation(3))
    save("rgba.png", rgba, "PNG")
    save("rgb.png", rgb, "PNG")
    save("interlaced.png", rgba, "PNG", interlace=1)
    save("palette.png", rgba.convert("P"), "PNG", transparency=0)
    save("gray16.png", picture("L").convert("I").point(lambda v: v * 257), "PNG")
    save("gray_alpha.png", picture("LA"), "PNG")
    save("frame.gif", rgba.convert("P"), "GIF", transparency=0)
    save("interlaced.gif", rgb.convert("P"), "GIF", interlace=True)
    frames = [picture("RGB", (9, 6)).convert("P"), picture("RGB", (9, 6)).rotate(180).convert("P")]
    save("animated.gif", frames[0], "GIF", save_all=True, append_images=frames[1:])
    save("rgb24.bmp", rgb, "BMP")
    save("palette.bmp", rgb.convert("P"), "BMP")
    save("gray.bmp", picture("L"), "BMP")
    save("rgb.tif", rgb, "TIFF")
    save("rgba_lzw.tif", rgba, "TIFF", compression="tiff_lzw")
    save("gray_packbits.tif", picture("L"), "TIFF", compression="packbits")
    save("lossy.webp", rgb, "WEBP", quality=50)
    save("lossless_alpha.webp", rgba, "WEBP", lossless=True)


if __name__ == "__main__":
    main()
