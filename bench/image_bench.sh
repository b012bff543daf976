#!/usr/bin/env bash
# Image processing against libvips (vips thumbnail, Debian libvips-tools) and Pillow
# (python3-pil) on a generated 24-megapixel JPEG and PNG: a 1920x1920 fit and a 400x300 fill,
# each written as a quality 75 JPEG. A site of 40 such images built on the worker threads:
# bench/image_site_bench.sh.
# Usage: bench/image_bench.sh        BUILD=build dir, RUNS=n (default 5), BENCH_DIR=work dir.
# The large images are made at run time in BENCH_DIR, never committed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build}
work=${BENCH_DIR:-$top/bench/out/image}
for tool in vips /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool: apt-get install libvips-tools time" >&2; exit 2; }
done
cmake --build "$build" --target imaging_cli -j2 >/dev/null
/usr/bin/python3 "$top/bench/image_bench.py" "$build/imaging_cli" "$work" "${RUNS:-5}"
