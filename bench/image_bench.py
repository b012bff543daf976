"""The image pipeline against libvips (vips thumbnail) and Pillow on generated large images.
(A site of 40 large images built on the worker threads: image_site_bench.sh.)

Usage: image_bench.py IMAGING_CLI WORKDIR [RUNS]
Every command runs RUNS times (default 5), the three tools in turn, each run measured with
GNU time (wall, user + system, peak resident memory); the medians are printed.
"""
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "imaging"))
from pillow_oracle import photo_like  # noqa: E402

PILLOW = r'''
import sys
from PIL import Image
src, out, process, w, h = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
im = Image.open(src)
im.load()
sw, sh = im.size
if process == "fit":
    size = (w, int(w / (sw / sh))) if sw / sh > w / h else (int(h * sw / sh), h)
    im = im.resize(size, Image.LANCZOS)
else:
    if sw / sh < w / h:
        cw, ch = sw, int(sw * h / w + 0.5)
    else:
        cw, ch = int(sh * w / h + 0.5), sh
    x, y = (sw - cw) // 2, (sh - ch) // 2
    im = im.crop((x, y, x + cw, y + ch)).resize((w, h), Image.LANCZOS)
im.convert("RGB").save(out, quality=75)
'''


def timed(cmd):
    """(wall s, cpu s, peak MiB) of one run."""
    out = subprocess.run(["/usr/bin/time", "-f", "%e %U %S %M", *cmd], capture_output=True,
                         text=True, check=True)
    wall, user, sys_, peak = out.stderr.strip().splitlines()[-1].split()
    return float(wall), float(user) + float(sys_), int(peak) / 1024


def compare(title, commands, runs):
    results = {name: [] for name in commands}
    for _ in range(runs):
        for name, cmd in commands.items():
            results[name].append(timed(cmd))
    print(f"\n{title}")
    print(f"  {'':10} {'wall s':>8} {'cpu s':>8} {'peak MiB':>9}")
    for name, rows in results.items():
        med = [statistics.median(col) for col in zip(*rows)]
        print(f"  {name:10} {med[0]:8.3f} {med[1]:8.3f} {med[2]:9.1f}")
    return results


def main():
    cli, work = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    os.makedirs(work, exist_ok=True)
    pillow = os.path.join(work, "pillow_resize.py")
    with open(pillow, "w") as f:
        f.write(PILLOW)
    jpg, png = os.path.join(work, "photo24mp.jpg"), os.path.join(work, "photo24mp.png")
    if not os.path.exists(png):
        im = photo_like(6000, 4000, 7)
        im.save(jpg, quality=90)
        im.save(png)
    out = os.path.join(work, "out.jpg")
    for src in (jpg, png):
        kind = os.path.splitext(src)[1][1:].upper()
        compare(f"{kind} 6000x4000 -> fit 1920x1920 q75 JPEG", {
            "ours": [cli, src, out, "fit", "1920", "1920", "", "75"],
            "vips": ["vips", "thumbnail", src, out + "[Q=75]", "1920", "--height", "1920",
                     "--size", "down"],
            "pillow": [sys.executable, pillow, src, out, "fit", "1920", "1920"],
        }, runs)
        compare(f"{kind} 6000x4000 -> fill 400x300 q75 JPEG", {
            "ours": [cli, src, out, "fill", "400", "300", "", "75"],
            "vips": ["vips", "thumbnail", src, out + "[Q=75]", "400", "--height", "300",
                     "--crop", "centre"],
            "pillow": [sys.executable, pillow, src, out, "fill", "400", "300"],
        }, runs)


if __name__ == "__main__":
    main()
