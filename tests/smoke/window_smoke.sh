#!/usr/bin/env bash
# The real program in a real X server (Xvfb): it starts on a folder of pictures, shows its main
# window with the grid browsing that folder (a screenshot is left in the test's output folder,
# TW_TEST_OUTPUT or the working folder), keeps running, and ends when asked.
# Every step waits for what it needs with a generous deadline, never a fixed time: the test must
# pass on a busy machine.
# Usage: window_smoke.sh PATH_TO_TARNWICK
set -euo pipefail
APP=${1:?usage: window_smoke.sh PATH_TO_TARNWICK}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool missing: skipped"; exit 77; }
done

WORK=$(mktemp -d)
SERVER=""
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill -TERM "$APP_PID" 2>/dev/null && wait "$APP_PID" 2>/dev/null
  [ -n "$SERVER" ] && kill -TERM "$SERVER" 2>/dev/null && wait "$SERVER" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$WORK/pics" "$WORK/home" "$WORK/runtime"
chmod 0700 "$WORK/runtime"
# A few small pictures the program can decode (PPM is plain text, so no tool is needed).
for i in 1 2 3 4 5; do
  { echo "P3 4 3 255"; for p in $(seq 12); do echo "$((i * 40)) 100 $((255 - i * 40))"; done; } \
    > "$WORK/pics/pic$i.ppm"
done

# until DEADLINE_SECONDS COMMAND...: runs COMMAND until it succeeds; fails after the deadline.
until_true() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# A private server that writes its display number once it accepts connections and never resets
# when its last client leaves (a connection made during a reset would be refused).
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" \
  2>"$WORK/xvfb.log" &
SERVER=$!
display_written() { grep -q . "$WORK/display" && [ "$(wc -l < "$WORK/display")" -ge 1 ]; }
until_true 60 display_written || { echo "Xvfb gave no display:"; cat "$WORK/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$WORK/display")"
until_true 60 xdotool getmouselocation >/dev/null 2>&1 || { echo "Xvfb let no client in"; exit 1; }

# env execs the program: the pid of the job started in the background is the program's own.
RUN_ENV=(env -u QT_QPA_PLATFORM HOME="$WORK/home" XDG_CACHE_HOME="$WORK/home/.cache"
         XDG_CONFIG_HOME="$WORK/home/.config" XDG_RUNTIME_DIR="$WORK/runtime")
main_window_shown() { xdotool search --onlyvisible --name '^Tarnwick$' >/dev/null 2>&1; }
main_window_gone() { ! main_window_shown; }
cache_made() { ls "$WORK/home/.cache/tarnwick/LGthumbs2/"*.sqlite >/dev/null 2>&1; }
socket_made() { [ -S "$WORK/runtime/tarnwick/instance.sock" ]; }

# Starts the program on a folder and waits for its main window, its thumbnail cache and its
# hand-over socket: it has started and browses.
start_app() {
  "${RUN_ENV[@]}" "$APP" "$1" > "$2" 2>&1 &
  APP_PID=$!
  if ! until_true 120 main_window_shown || ! until_true 60 cache_made || ! until_true 60 socket_made; then
    echo "tarnwick did not start ($2):"; cat "$2"; exit 1
  fi
}
# The program still runs (it did not crash) and ends when asked.
stop_app() {
  kill -0 "$APP_PID" 2>/dev/null || { echo "tarnwick ended by itself:"; cat "$1"; exit 1; }
  kill -TERM "$APP_PID"
  wait "$APP_PID" || true
  APP_PID=""
  # Its window is gone before the next start is looked for.
  until_true 60 main_window_gone || { echo "the window of an ended tarnwick stayed"; exit 1; }
}

# Twice: once with an empty thumbnail cache, once from the cache.
for pass in cold warm; do
  start_app "$WORK/pics" "$WORK/$pass.log"
  stop_app "$WORK/$pass.log"
done

# A second start while the first runs hands its folder over and ends at once with code 0; the
# first goes on running.
mkdir -p "$WORK/pics2"
cp "$WORK/pics/pic1.ppm" "$WORK/pics2/"
start_app "$WORK/pics" "$WORK/first.log"
set +e
env HOME="$WORK/home" XDG_CACHE_HOME="$WORK/home/.cache" XDG_CONFIG_HOME="$WORK/home/.config" \
    XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=offscreen timeout 120 "$APP" "$WORK/pics2" \
    > "$WORK/second.log" 2>&1
second=$?
set -e
if [ "$second" -ne 0 ]; then
  echo "hand-over: second instance exit code $second:"; cat "$WORK/second.log"; cat "$WORK/first.log"
  exit 1
fi
stop_app "$WORK/first.log"

# The main window browsing the folder, photographed from the X server.
OUT=${TW_TEST_OUTPUT:-$PWD}
mkdir -p "$OUT"
SHOT="$OUT/window_smoke_main_window.png"
rm -f "$SHOT"
if command -v import >/dev/null; then
  start_app "$WORK/pics" "$WORK/shot_app.log"
  import -window root "$SHOT" > "$WORK/shot.log" 2>&1 || true
  stop_app "$WORK/shot_app.log"
  if [ ! -s "$SHOT" ]; then
    echo "no screenshot of the main window was taken:"; cat "$WORK/shot.log"; exit 1
  fi
  echo "screenshot of the main window: $SHOT"
fi
echo "tarnwick ran on a real X server (cold and warm cache, hand-over to the running instance)"
