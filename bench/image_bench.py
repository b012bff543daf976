"""The image pipeline against libvips (vips thumbnail) and Pillow on generated large images,
then a site of 40 large images built by the program on its worker threads.

Usage: image_bench.py IMAGING_CLI QUORVEL WORKDIR [RUNS]
Every command runs RUNS times (default 5), the three tools in turn, each run measured with
GNU time (wall, user + system, peak resident memory); the medians are printed.
"""
import os
import shutil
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
    cli, quorvel, work = sys.argv[1], sys.argv[2], sys.argv[3]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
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

    # A site whose page makes a 1920 fit of 40 large JPEGs: the jobs run on the workers.
    site = os.path.join(work, "site")
    shutil.rmtree(site, ignore_errors=True)
    os.makedirs(os.path.join(site, "content"))
    os.makedirs(os.path.join(site, "templates"))
    with open(os.path.join(site, "config.yml"), "w") as f:
        f.write("")
    with open(os.path.join(site, "content", "README.md"), "w") as f:
        f.write("images\n")
    lines = []
    for i in range(40):
        os.symlink(jpg, os.path.join(site, "content", f"p{i:02d}.jpg"))
        lines.append('<img src="{{ "p%02d.jpg"|image_process:"w=1920,h=1920,p=fit,q=75" }}">' % i)
    with open(os.path.join(site, "templates", "base.html"), "w") as f:
        f.write("\n".join(lines))
    html = os.path.join(work, "html")
    rows = []
    for _ in range(max(1, runs // 2)):
        shutil.rmtree(html, ignore_errors=True)
        rows.append(timed([quorvel, "-in", site, "-out", html, "-create", "-logLevel", "error"]))
    wall, cpu, peak = (statistics.median(c) for c in zip(*rows))
    print(f"\nsite of 40 JPEGs 6000x4000 -> fit 1920: wall {wall:.2f} s, cpu {cpu:.2f} s, "
          f"cpu/wall {cpu / wall:.2f} on {os.cpu_count()} processors, peak {peak:.0f} MiB")


if __name__ == "__main__":
    main()
