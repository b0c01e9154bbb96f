#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Tarnwick needs.
# Idempotent and non-interactive: only missing packages are installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins
  libsqlite3-dev libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev libtiff-dev libgif-dev
  libopenjp2-7-dev libraw-dev libexiv2-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libmagick++-6.q16-dev libgphoto2-dev libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core imagemagick xdotool xclip openbox
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
