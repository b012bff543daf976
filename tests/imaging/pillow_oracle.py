"""Our resampling against Pillow's LANCZOS on generated images.

For every case the same source goes through imaging_cli (decode, shrink-on-load where it
applies, transform, PNG output) and through Pillow (full decode, crop, resize). The mean
absolute difference of every channel must stay below 1.5 and the largest below 16.
Usage: pillow_oracle.py IMAGING_CLI [--report]
"""
import os
import random
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageStat

MEAN_LIMIT = 1.5
MAX_LIMIT = 16


def gradient(w, h):
    r = Image.linear_gradient("L").resize((w, h))
    g = Image.linear_gradient("L").rotate(90).resize((w, h))
    b = Image.radial_gradient("L").resize((w, h))
    return Image.merge("RGB", (r, g, b))


def hard_edges(w, h):
    im = Image.new("RGB", (w, h), (255, 255, 255))
    d = ImageDraw.Draw(im)
    for y in range(0, h, 40):
        for x in range(0, w, 40):
            if (x // 40 + y // 40) % 2:
                d.rectangle([x, y, x + 39, y + 39], fill=(20, 30, 200))
    for i in range(0, w, 7):
        d.line([i, 0, w - i, h], fill=(230, 10, 10), width=1)
    d.ellipse([w // 4, h // 4, 3 * w // 4, 3 * h // 4], outline=(0, 0, 0), width=3)
    return im


def with_alpha(w, h):
    im = gradient(w, h).convert("RGBA")
    alpha = Image.linear_gradient("L").rotate(-90).resize((w, h))
    d = ImageDraw.Draw(alpha)
    d.rectangle([0, 0, w // 5, h], fill=0)
    d.ellipse([w // 2, h // 3, w // 2 + h // 3, 2 * h // 3], fill=255)
    im.putalpha(alpha)
    return im


def photo_like(w, h, seed):
    """Smooth light, clouds of texture, soft and hard shapes and sensor grain."""
    rnd = random.Random(seed)
    im = gradient(w, h)
    for scale in (64, 16, 4):
        noise = Image.effect_noise((max(2, w // scale), max(2, h // scale)), 60)
        noise = noise.resize((w, h), Image.BICUBIC).convert("RGB")
        tint = Image.new("RGB", (w, h), tuple(rnd.randrange(256) for _ in range(3)))
        im = Image.blend(im, ImageChops.multiply(noise, tint), 0.25)
    layer = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(layer)
    for _ in range(60):
        x, y = rnd.randrange(w), rnd.randrange(h)
        r = rnd.randrange(5, w // 6)
        d.ellipse([x - r, y - r, x + r, y + r], fill=tuple(rnd.randrange(256) for _ in range(3)))
    mask = Image.effect_noise((w // 8, h // 8), 90).resize((w, h), Image.BICUBIC)
    im = Image.composite(layer.filter(ImageFilter.GaussianBlur(2)), im, mask)
    for _ in range(25):
        x, y = rnd.randrange(w), rnd.randrange(h)
        ImageDraw.Draw(im).line([x, y, x + rnd.randrange(-300, 300), y + rnd.randrange(-300, 300)],
                                fill=tuple(rnd.randrange(256) for _ in range(3)), width=2)
    grain = Image.effect_noise((w, h), 12).convert("RGB")
    return ImageChops.add(im, grain, 1, -12)


def fit_size(sw, sh, w, h):
    if sw <= w and sh <= h:
        return sw, sh
    if sw / sh > w / h:
        return w, max(1, int(w / (sw / sh)))
    return max(1, int(h * (sw / sh))), h


def pillow(src, process, w, h, anchor):
    sw, sh = src.size
    if process == "resize":
        if w == 0:
            w = max(1, int(h * sw / sh + 0.5))
        if h == 0:
            h = max(1, int(w * sh / sw + 0.5))
        return src.resize((w, h), Image.LANCZOS)
    if process == "fit":
        return src.resize(fit_size(sw, sh, w, h), Image.LANCZOS)
    # fill
    if sw >= 100 and sh >= 100:
        if sw / sh < w / h:
            cw, ch = sw, int(max(1.0, sw * h / w) + 0.5)
        else:
            cw, ch = int(max(1.0, sh * w / h) + 0.5), sh
        x, y = anchored(sw, sh, cw, ch, anchor)
        return src.crop((x, y, x + cw, y + ch)).resize((w, h), Image.LANCZOS)
    if sw / sh < w / h:
        scaled = src.resize((w, max(1, int(w * sh / sw + 0.5))), Image.LANCZOS)
    else:
        scaled = src.resize((max(1, int(h * sw / sh + 0.5)), h), Image.LANCZOS)
    x, y = anchored(scaled.width, scaled.height, w, h, anchor)
    return scaled.crop((x, y, x + w, y + h))


def anchored(W, H, w, h, anchor):
    x = {"left": 0, "topleft": 0, "bottomleft": 0, "right": W - w, "topright": W - w,
         "bottomright": W - w}.get(anchor, int((W - w) / 2))
    y = {"top": 0, "topleft": 0, "topright": 0, "bottom": H - h, "bottomleft": H - h,
         "bottomright": H - h}.get(anchor, int((H - h) / 2))
    return x, y


def compare(ours, theirs):
    """Mean of the per-channel mean absolute differences' largest, and the largest."""
    assert ours.size == theirs.size, (ours.size, theirs.size)
    mode = "RGBA" if "A" in theirs.mode else "RGB"
    if mode == "RGBA":
        # Colour under full transparency carries nothing; compare what shows.
        ours, theirs = ours.convert("RGBa"), theirs.convert("RGBa")
    diff = ImageChops.difference(ours.convert(ours.mode), theirs)
    means = ImageStat.Stat(diff).mean
    top = max(hi for _, hi in diff.getextrema())
    return max(means), top


def main():
    cli = sys.argv[1]
    report = "--report" in sys.argv
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        sources = {
            "gradient.png": gradient(1200, 900),
            "edges.png": hard_edges(1000, 800),
            "alpha.png": with_alpha(800, 600),
            "small.png": photo_like(80, 60, 3),
        }
        for name, im in sources.items():
            im.save(os.path.join(tmp, name))
        photo = photo_like(2400, 1600, 1)
        photo.save(os.path.join(tmp, "photo.jpg"), quality=92)
        photo_like(1600, 2400, 2).save(os.path.join(tmp, "portrait.jpg"), quality=85)
        cases = [
            ("gradient.png", "resize", 300, 0, ""),
            ("gradient.png", "fill", 200, 200, "topright"),
            ("gradient.png", "resize", 1500, 1000, ""),
            ("edges.png", "fit", 333, 333, ""),
            ("edges.png", "resize", 997, 801, ""),
            ("edges.png", "fill", 120, 300, "left"),
            ("edges.png", "resize", 2000, 1600, ""),
            ("alpha.png", "fit", 250, 250, ""),
            ("alpha.png", "fill", 300, 100, "bottom"),
            ("small.png", "fill", 200, 120, "center"),
            ("small.png", "resize", 37, 0, ""),
            ("photo.jpg", "fit", 1920, 1920, ""),
            ("photo.jpg", "fit", 800, 800, ""),
            ("photo.jpg", "fill", 400, 300, ""),
            ("photo.jpg", "fill", 150, 150, "bottomright"),
            ("photo.jpg", "resize", 100, 0, ""),
            ("portrait.jpg", "fill", 300, 200, "top"),
            ("portrait.jpg", "fit", 500, 500, ""),
        ]
        worst_mean = worst_max = 0
        for name, process, w, h, anchor in cases:
            src = Image.open(os.path.join(tmp, name))
            src.load()
            out = os.path.join(tmp, "out.png")
            subprocess.run([cli, os.path.join(tmp, name), out, process, str(w), str(h), anchor],
                           check=True)
            mean, top = compare(Image.open(out), pillow(src, process, w, h, anchor))
            worst_mean, worst_max = max(worst_mean, mean), max(worst_max, top)
            line = f"{name:13} {process:6} {w}x{h} {anchor or '-':11} mean {mean:.3f} max {top}"
            if report:
                print(line)
            if mean >= MEAN_LIMIT or top >= MAX_LIMIT:
                failures.append(line)
        print(f"worst mean {worst_mean:.3f}, worst max {worst_max}")
    for f in failures:
        print("over the limit:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
