#!/usr/bin/env bash
# The main job: builds and starts the reference server on 127.0.0.1 (hall,
# web pages and their database under run/). The client joins this script as
# its windows land. Stop with Ctrl+C. Extra arguments go to the server.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BENCH=OFF >/dev/null
cmake --build build-run --target orvella-server -j "$(nproc)"

mkdir -p run
echo "Starting orvella-server; the client's default Config/Global.ini (deploy/) points here."
exec build-run/src/server/orvella-server --db run/orvella-server.db "$@"
