#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_BUILD_BENCH=ON
cmake --build "$BUILD"

# Tests never touch the real user's folders: a throw-away home for caches, settings and trash.
SANDBOX=$(mktemp -d)
trap 'rm -rf "$SANDBOX"' EXIT
mkdir -m 0700 -p "$SANDBOX/runtime"
export HOME="$SANDBOX/home" XDG_CACHE_HOME="$SANDBOX/cache" XDG_CONFIG_HOME="$SANDBOX/config" \
       XDG_DATA_HOME="$SANDBOX/data" XDG_RUNTIME_DIR="$SANDBOX/runtime" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

# Decoders, picture rewrites, the file-system layer, cameras and the cache once more under
# AddressSanitizer (TW_SKIP_SANITIZER=1 skips it for a quick local run).
if [ "${TW_SKIP_SANITIZER:-0}" != 1 ]; then
  BUILD_DIR="$BUILD" ./scripts/sanitize.sh address
fi

cd "$BUILD"
ctest --output-on-failure -j"$(nproc)" --timeout 300
