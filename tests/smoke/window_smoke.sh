#!/usr/bin/env bash
# The real program in a real X server (Xvfb): it starts on a folder of pictures, shows its main
# window with the grid browsing that folder (a screenshot is left in the test's output folder,
# TW_TEST_OUTPUT or the working folder), keeps running, and ends cleanly when asked.
# Usage: window_smoke.sh PATH_TO_TARNWICK
set -euo pipefail
APP=${1:?usage: window_smoke.sh PATH_TO_TARNWICK}
command -v xvfb-run >/dev/null || { echo "xvfb-run missing: skipped"; exit 77; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/pics" "$WORK/home" "$WORK/runtime"
chmod 0700 "$WORK/runtime"
# A few small pictures the program can decode (PPM is plain text, so no tool is needed).
for i in 1 2 3 4 5; do
  { echo "P3 4 3 255"; for p in $(seq 12); do echo "$((i * 40)) 100 $((255 - i * 40))"; done; } \
    > "$WORK/pics/pic$i.ppm"
done

run() {
  env -u QT_QPA_PLATFORM HOME="$WORK/home" XDG_CACHE_HOME="$WORK/home/.cache" \
      XDG_CONFIG_HOME="$WORK/home/.config" XDG_RUNTIME_DIR="$WORK/runtime" \
      timeout -s TERM 6 xvfb-run -a -s "-screen 0 1024x768x24" "$APP" "$WORK/pics"
}

# Twice: once with an empty thumbnail cache, once from the cache. timeout's 124 means the
# program was still running when it was asked to end: it started and did not crash.
for pass in cold warm; do
  set +e
  run > "$WORK/$pass.log" 2>&1
  rc=$?
  set -e
  if [ "$rc" -ne 124 ]; then
    echo "tarnwick ended by itself ($pass, exit code $rc):"
    cat "$WORK/$pass.log"
    exit 1
  fi
done
# A second start while the first runs hands its folder over and ends at once with code 0.
mkdir -p "$WORK/pics2"
cp "$WORK/pics/pic1.ppm" "$WORK/pics2/"
rm -f "$WORK/runtime/tarnwick/instance.sock"  # left by the passes above, which were killed
run > "$WORK/first.log" 2>&1 &
first=$!
for _ in $(seq 50); do [ -S "$WORK/runtime/tarnwick/instance.sock" ] && break; sleep 0.1; done
set +e
env HOME="$WORK/home" XDG_CACHE_HOME="$WORK/home/.cache" XDG_CONFIG_HOME="$WORK/home/.config" \
    XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=offscreen timeout 5 "$APP" "$WORK/pics2"
second=$?
wait "$first"
rc=$?
set -e
if [ "$second" -ne 0 ] || [ "$rc" -ne 124 ]; then
  echo "hand-over: second instance exit code $second, first instance $rc:"
  cat "$WORK/first.log"
  exit 1
fi
# The main window browsing the folder, photographed from the X server.
OUT=${TW_TEST_OUTPUT:-$PWD}
mkdir -p "$OUT"
SHOT="$OUT/window_smoke_main_window.png"
rm -f "$SHOT" "$WORK/runtime/tarnwick/instance.sock"
if command -v import >/dev/null; then
  env -u QT_QPA_PLATFORM HOME="$WORK/home" XDG_CACHE_HOME="$WORK/home/.cache" \
      XDG_CONFIG_HOME="$WORK/home/.config" XDG_RUNTIME_DIR="$WORK/runtime" \
      timeout -s TERM 20 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
        "$1" "$2" & app=$!
        sleep 4
        import -window root "$3"
        kill -TERM "$app"; wait "$app"' _ "$APP" "$WORK/pics" "$SHOT" > "$WORK/shot.log" 2>&1 || true
  if [ ! -s "$SHOT" ]; then
    echo "no screenshot of the main window was taken:"; cat "$WORK/shot.log"; exit 1
  fi
  echo "screenshot of the main window: $SHOT"
fi
ls "$WORK/home/.cache/tarnwick/LGthumbs2/"*.sqlite >/dev/null || { echo "no thumbnail cache was made"; exit 1; }
echo "tarnwick ran on a real X server (cold and warm cache, hand-over to the running instance)"
