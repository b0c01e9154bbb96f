#!/usr/bin/env bash
# The reference figures beside loader_corpus_bench: vipsthumbnail making 160x120 thumbnails of
# every JPEG of a folder in one process, with one worker thread (VIPS_CONCURRENCY=1) and with its
# default threads. The files are read once first, so they come from the page cache, as in the
# benchmark. Needs libvips-tools (for this comparison only).
#   usage: bench/compare_vipsthumbnail.sh FOLDER [RUNS]
set -euo pipefail
folder=${1:?usage: compare_vipsthumbnail.sh FOLDER [RUNS]}
runs=${2:-3}
command -v vipsthumbnail >/dev/null || { echo "needs vipsthumbnail (libvips-tools)" >&2; exit 1; }
mapfile -t files < <(find "$folder" -maxdepth 1 -type f \( -name '*.JPG' -o -name '*.jpg' \) | sort)
count=${#files[@]}
(( count > 0 )) || { echo "no JPEGs in $folder" >&2; exit 1; }
cat "${files[@]}" >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

run() {  # label, then the environment for vipsthumbnail
  local label=$1 best=""
  shift
  for ((r = 0; r < runs; r++)); do
    local start end ms
    start=$(date +%s%N)
    env "$@" vipsthumbnail --size 160x120 -o "$out/%s.jpg" "${files[@]}"
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    [[ -z $best || $ms -lt $best ]] && best=$ms
  done
  awk -v l="$label" -v t="$best" -v n="$count" \
    'BEGIN { printf "%-28s %6d ms for %d pictures  %7.2f ms per picture (best of runs)\n", l, t, n, t / n }'
}

run "vipsthumbnail 1 thread" VIPS_CONCURRENCY=1
run "vipsthumbnail own threads" VIPS_CONCURRENCY=
