#!/usr/bin/env bash
# Builds everything and runs every test: the full build (warnings as errors
# under CI), the windowless tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a bounded run of the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
fuzz_seconds=${ORV_FUZZ_SECONDS:-60}

echo "== full build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_WERROR=$werror >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" -LE acceptance
# The real programs: each test mostly waits on a minute of room presence or a
# server restart, so four run at once.
echo "== acceptance: the real client and server"
ctest --test-dir build --output-on-failure -j 4 -L acceptance

echo "== windowless tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_WERROR=$werror \
  -DORV_SANITIZE=ON -DORV_WITH_QT=OFF -DORV_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L nowindows

echo "== fuzz targets (${fuzz_seconds} s each)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DORV_WERROR=$werror -DORV_FUZZ=ON -DORV_WITH_QT=OFF -DORV_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
for f in build-fuzz/fuzz/orv_fuzz_*; do
  [ -x "$f" ] || continue
  corpus=$(mktemp -d)
  log=$(mktemp)
  # A target's own seeds (fuzz/<name>_seeds) where it has them, else the records'.
  seeds=fuzz/$(basename "$f" | sed 's/^orv_fuzz_//')_seeds
  [ -d "$seeds" ] || seeds=fuzz/seeds
  if ! "$f" -max_total_time="$fuzz_seconds" -max_len=2048 -seed=1 "$corpus" "$seeds" >"$log" 2>&1; then
    tail -60 "$log"
    echo "fuzz finding in $f"
    exit 1
  fi
  echo "$(basename "$f"): $(grep -E '^Done' "$log")"
  rm -rf "$corpus" "$log"
done

# The closing line read by CI: every stage above stops the script on failure.
total=$(ctest --test-dir build -N | awk '/Total Tests:/ {print $3}')
asan=$(ctest --test-dir build-asan -N -L nowindows | awk '/Total Tests:/ {print $3}')
echo "$((total + asan)) passed, 0 failed"
