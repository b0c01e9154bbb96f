#!/usr/bin/env bash
# Installs what is missing, builds Tarnwick and starts it. Arguments go to the program
# (a folder to browse).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tarnwick
exec ./build/src/app/tarnwick "$@"
