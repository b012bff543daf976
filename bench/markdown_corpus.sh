#!/usr/bin/env bash
# Our Markdown renderer against plain cmark-gfm on real documents nobody here wrote: the
# Markdown under /usr/share/doc and /usr/lib/node_modules of this machine, plus the READMEs of
# a list of npm packages fetched once with `npm pack` into bench/out/markdown-corpus (not
# committed). Prints each mismatch that bench/markdown_corpus_known.txt does not explain, the
# match count and both renderers' times.
# Usage: bench/markdown_corpus.sh [build-dir]        (NPM=0 skips the npm fetch)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
corpus=$top/bench/out/markdown-corpus
cmake --build "$build" --target markdown_corpus >/dev/null

mkdir -p "$corpus/local" "$corpus/npm"
# Local documents, named after their path.
for root in /usr/share/doc /usr/lib/node_modules; do
  [ -d "$root" ] || continue
  find "$root" -name '*.md' -type f | while read -r file; do
    name=$(echo "${file#/}" | tr '/' '_')
    [ -f "$corpus/local/$name" ] || cp "$file" "$corpus/local/$name"
  done
done

# A few widely used packages of every kind (CLI tools, libraries, frameworks, typings).
packages="express react lodash chalk commander debug axios yargs webpack eslint jest mocha vite rollup esbuild postcss tailwindcss vue svelte uuid dotenv ws
mongoose pg redis zod ajv date-fns dayjs rxjs immer redux classnames marked markdown-it
highlight.js js-yaml minimist semver glob fs-extra chokidar execa inquirer ora node-fetch
cheerio sharp winston pino jsonwebtoken nanoid"
if [ "${NPM:-1}" != 0 ] && command -v npm >/dev/null; then
  tarballs=$(mktemp -d)
  for pkg in $packages; do
    file="$corpus/npm/$(echo "$pkg" | tr '/@' '__').md"
    [ -s "$file" ] && continue
    tarball=$(cd "$tarballs" && npm pack --silent "$pkg" 2>/dev/null | tail -n 1) || continue
    readme=$(tar -tzf "$tarballs/$tarball" | grep -i -m 1 '^package/readme\.md$') || continue
    tar -xzOf "$tarballs/$tarball" "$readme" > "$file"
    rm -f "$tarballs/$tarball"
  done
  rm -rf "$tarballs"
fi

echo "corpus: $(find "$corpus" -name '*.md' | wc -l) documents, $(du -sh "$corpus" | cut -f1)"
"$build/tests/markdown/markdown_corpus" "$corpus" --known "$top/bench/markdown_corpus_known.txt" |
  tail -n 60 || true
