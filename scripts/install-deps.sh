#!/usr/bin/env bash
# Installs the Debian packages quorvel needs, only those missing, and fetches Underscore.js
# with npm. Works as root and through sudo.
#   install-deps.sh           what building and running needs (make build, make run)
#   install-deps.sh --test    and what the tests need (make test)
#   install-deps.sh --bench   and the peers the benchmarks in bench/ compare against
#   install-deps.sh --fuzz    and clang with libFuzzer (make fuzz)
# Options combine.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake make pkg-config git ca-certificates ccache
  # build libraries
  libfmt-dev libyaml-cpp-dev libre2-dev libutf8proc-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev libkf5syntaxhighlighting-dev
  libsimdjson-dev libcurl4-openssl-dev libssl-dev
  libjpeg62-turbo-dev libpng-dev libgif-dev libtiff-dev libstb-dev libwebp-dev
  libdeflate-dev libbrotli-dev duktape-dev libcpp-httplib-dev
)
test_packages=(
  # unit tests, benchmarks (built with the tests), the format check
  libgtest-dev libbenchmark-dev clang-format
  # template and image oracles, a real web server, decoders and a client for checks, a browser
  # for the live reload of -serve
  python3 python3-django python3-pil apache2 brotli gzip curl openssl chromium
)
bench_packages=(hugo cmark-gfm hyperfine time libvips-tools)

for arg in "$@"; do
  case "$arg" in
    --test) packages+=("${test_packages[@]}") ;;
    # Peers the benchmarks in bench/ compare against.
    --bench) packages+=("${bench_packages[@]}") ;;
    # The fuzzing harnesses of fuzz/ (make fuzz): clang with libFuzzer and the sanitizers.
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    *) echo "usage: $0 [--test] [--bench] [--fuzz]" >&2; exit 2 ;;
  esac
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Node.js and npm may come from elsewhere than Debian; only the commands matter.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=300 update -qq
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}"
fi

# Underscore.js 1.4.4 is embedded into the binary at build time; never committed.
top=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -f "$top/build-deps/node_modules/underscore/underscore.js" ]; then
  mkdir -p "$top/build-deps"
  if ! (cd "$top/build-deps" && npm install --silent --no-audit --no-fund --no-save underscore@1.4.4 >/dev/null); then
    echo "error: could not fetch Underscore.js 1.4.4 with npm (npm install underscore@1.4.4 in" \
      "$top/build-deps failed); the build embeds it into the binary and cannot go on without it." \
      "Check the network access to the npm registry and run scripts/install-deps.sh again." >&2
    exit 1
  fi
fi
