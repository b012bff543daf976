#!/usr/bin/env bash
# Markdown throughput: bench/markdown_bench (our renderer per page, cmark-gfm alone in-process,
# a 100-line code block plain and highlighted) and the cmark-gfm command-line renderer on the
# same page mix. Usage: bench/markdown_bench.sh [build-dir]   (needs: install-deps.sh --bench)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
cmake --build "$build" --target markdown_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/markdown_bench" --write-corpus="$work/pages.md"
# 50 copies of the mix, so that the program's start-up does not count.
for _ in $(seq 50); do cat "$work/pages.md"; done > "$work/corpus.md"
bytes=$(stat -c %s "$work/corpus.md")

if command -v cmark-gfm >/dev/null; then
  best=""
  for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    cmark-gfm --unsafe --strikethrough-double-tilde -e table -e strikethrough -e autolink \
      "$work/corpus.md" >/dev/null
    elapsed=$(($(date +%s%N) - start))
    if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
  done
  awk -v b="$bytes" -v ns="$best" \
    'BEGIN { printf "cmark-gfm command line: %.1f MB/s (%.1f MB in %.0f ms, best of 5)\n", b / ns * 1000, b / 1e6, ns / 1e6 }'
else
  echo "cmark-gfm not installed: run scripts/install-deps.sh --bench"
fi
"$build/markdown_bench" --benchmark_min_time=1
