#!/usr/bin/env bash
# The main job: builds the reference server, the client and the wheel game, starts the server
# on 127.0.0.1 (hall, web pages and their database under run/) and then the
# client OrvellaClient against it on the user's display. Closing the client
# (tray menu "关闭(&C)" or "退出" in the hall) stops the server too. Without a
# display only the server runs (stop it with Ctrl+C). Extra arguments go to
# the server.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BENCH=OFF >/dev/null
cmake --build build-run --target orvella-server OrvellaClient Rotora -j "$(nproc)"

mkdir -p run
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting orvella-server only; the client's Config/Global.ini points here."
  exec build-run/src/server/orvella-server --db run/orvella-server.db "$@"
fi

build-run/src/server/orvella-server --db run/orvella-server.db "$@" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
# The client keeps probing for a few seconds; give the server a moment to bind.
for _ in $(seq 50); do
  if ! kill -0 "$server" 2>/dev/null; then
    echo "orvella-server did not start" >&2
    exit 1
  fi
  if (exec 3<>/dev/tcp/127.0.0.1/8088) 2>/dev/null; then break; fi
  sleep 0.1
done
echo "Starting OrvellaClient (demo accounts: 10001 … 10008 with password 123456, 10000/admin888; or 游客登陆)."
build-run/deploy/OrvellaClient
