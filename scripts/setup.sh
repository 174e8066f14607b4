#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, fuzz and run.
# This is the project's only list of dependencies. Safe to run again.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build g++ pkg-config
  # fuzzing: clang with libFuzzer and the sanitizer runtimes; the house format
  clang-14 libclang-rt-14-dev clang-format-14
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # Qt 6: core, gui, widgets, network, test helpers
  qt6-base-dev qt6-base-dev-tools libqt6test6 libgl-dev
  # Qt 6: the web views of the hall and the room, sounds of the wheel game, SVG pictures
  qt6-webengine-dev qt6-webengine-dev-tools qt6-multimedia-dev qt6-svg-dev libqt6svg6
  # Qt's own dialogs in the interface language
  qt6-translations-l10n
  # audio/video engine: GStreamer with VP8, Opus, RTP, V4L2, PulseAudio and test sources
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good gstreamer1.0-tools
  # networking of the transport and the reference server
  libasio-dev
  # saved-password cipher and password hashing
  libsodium-dev
  # reference server storage: SQLite, and PostgreSQL for a site of several processes
  # (libpq for the server, the server itself for scripts/pg_cluster.sh and its tests)
  libsqlite3-dev libpq-dev postgresql
  # reference server web pages
  libcpp-httplib-dev
  # a site on several processes: the bus between them (the NATS server and its C client)
  nats-server libnats-dev
  # CJK fonts for the Chinese texts, headless display for window tests and screenshots
  fonts-wqy-microhei xvfb xauth x11-apps
  # the packages: their checks, and the fresh Debian root of scripts/package_test.sh
  desktop-file-utils appstream debootstrap dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
