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

# The server prints "orvella-server listening:" once every service is bound, or
# ends with the reason. Its output is read line by line until one of the two.
coproc SERVER { exec build-run/src/server/orvella-server --db run/orvella-server.db "$@" 2>&1; }
server=$SERVER_PID
exec 4<&"${SERVER[0]}"
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
listening=0
failure=""
while IFS= read -r line <&4; do
  echo "$line"
  case "$line" in
    "orvella-server listening:"*) listening=1; break ;;
    "orvella-server: "*) failure="${line#orvella-server: }" ;;
  esac
done
if [ "$listening" != 1 ]; then
  status=0
  wait "$server" 2>/dev/null || status=$?
  trap - EXIT
  case "$failure" in
    "cannot bind"* | "cannot listen"*)
      echo "run.sh: the ports of orvella-server are taken ($failure)." >&2
      echo "run.sh: another orvella-server (or another program) is running on this machine; stop it first." >&2
      echo "run.sh: the client is not started." >&2 ;;
    *) echo "run.sh: orvella-server ended (status $status) before it listened; the client is not started." >&2 ;;
  esac
  exit 1
fi
# The rest of the server's output keeps going to the terminal.
cat <&4 &
echo "Starting OrvellaClient (demo accounts: 10001 … 10008 with password 123456, 10000/admin888; or 游客登陆)."
build-run/deploy/OrvellaClient
