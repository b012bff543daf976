#!/usr/bin/env bash
# A site whose page makes a 1920x1920 fit (quality 75) of 40 different 6000x4000 JPEGs: the
# image jobs run on the worker threads. Builds it RUNS times (default 3) under GNU time and
# prints, for the run with the least wall time, wall, user and system time, CPU/wall (near
# the number of processors when every core is busy) and peak memory, with the load average
# before the runs (figures from a machine with a load above ~0.5 per core say less).
# Usage: bench/image_site_bench.sh [build dir]   (default: build); BENCH_DIR=work dir.
# The images (about 200 MB) are made once in BENCH_DIR with python3-pil, never committed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
work=${BENCH_DIR:-$top/bench/out/image-site}
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time: apt-get install time" >&2; exit 2; }
cmake --build "$build" --target quorvel -j2 >/dev/null

site=$work/site
mkdir -p "$site/content" "$site/templates"
: > "$site/config.yml"
echo "images" > "$site/content/README.md"
# One photo-like picture, then 40 variants of it (shifted and tinted), so that no two
# sources are the same file.
/usr/bin/python3 - "$top" "$site/content" <<'PY'
import os, sys
sys.path.insert(0, os.path.join(sys.argv[1], "tests", "imaging"))
from PIL import Image, ImageChops
from pillow_oracle import photo_like
out = sys.argv[2]
names = [os.path.join(out, f"p{i:02d}.jpg") for i in range(40)]
if not all(os.path.exists(n) for n in names):
    base = photo_like(6000, 4000, 7)
    for i, name in enumerate(names):
        im = ImageChops.offset(base, 137 * i, 89 * i)
        tint = Image.new("RGB", im.size, (40 * (i % 7), 30 * (i % 5), 50 * (i % 3)))
        Image.blend(im, tint, 0.15).save(name, quality=90)
PY
for i in $(seq 0 39); do
  printf '<img src="{{ "p%02d.jpg"|image_process:"w=1920,h=1920,p=fit,q=75" }}">\n' "$i"
done > "$site/templates/base.html"

load=$(cut -d' ' -f1-3 /proc/loadavg)
best=""
for run in $(seq "${RUNS:-3}"); do
  rm -rf "$work/html"
  /usr/bin/time -v -o "$work/time.txt" "$build/quorvel" -in "$site" -out "$work/html" -create \
    -logLevel error
  [ "$(find "$work/html" -name '*.jpg' | wc -l)" -eq 40 ] || { echo "not 40 images written" >&2; exit 1; }
  # "Elapsed (wall clock) time (h:mm:ss or m:ss): 0:12.34" -> seconds
  line=$(awk -F': ' '
    /User time/ { user = $2 }
    /System time/ { sys = $2 }
    /Elapsed/ { n = split($2, p, ":"); wall = 0; for (i = 1; i <= n; i++) wall = wall * 60 + p[i] }
    /Maximum resident/ { peak = $2 / 1024 }
    END { printf "%.2f %.2f %.2f %.0f", wall, user, sys, peak }' "$work/time.txt")
  echo "run $run: wall, user, sys s, peak MiB: $line"
  if [[ -z $best ]] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then
    best=$line
  fi
done
read -r wall user sys peak <<< "$best"
awk -v w="$wall" -v u="$user" -v s="$sys" -v m="$peak" -v n="$(nproc)" -v l="$load" 'BEGIN {
  printf "40 JPEGs 6000x4000 -> fit 1920 q75: wall %.2f s, user %.2f s, sys %.2f s, " \
         "CPU/wall %.2f on %d processors, peak %.0f MiB (load before: %s)\n",
         w, u, s, (u + s) / w, n, m, l }'
