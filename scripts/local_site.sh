#!/usr/bin/env bash
# A site on several processes on this machine: a nats-server on a loopback
# port, then the hall (with the IM), two room processes (rooms 301-304 and
# 305-308), the game and the web pages, all orvella-server processes with
# their --role, sharing one database. Runs until Ctrl+C (or, with --check,
# until every process listens), then stops them all.
#
#   scripts/local_site.sh [--db DB | --pg DIR] [--server PATH] [--nats-port N] [--any-ports] [--media] [--check]
#
# DB: the database every process opens (--db, or ORV_SITE_DB; default
# run/site.db, SQLite), a file or a postgresql:// URL. --pg DIR starts a
# throw-away PostgreSQL cluster in DIR (scripts/pg_cluster.sh) and uses it;
# it is stopped and removed with the site. The server is build/src/server/orvella-server unless --server
# says otherwise (build it first: cmake --build build --target orvella-server).
# The clients' fixed ports stay as on one machine (probe 6201, hall 6211 and
# 6212, IM 12001, game 18001, rooms at their stored ports, web 8088); the
# first room process takes the presence port 6202, the second 6203.
# --any-ports puts every process on free ports instead (printed at start),
# beside another server that holds the fixed ones. --media also starts the
# media relay (--role media, its fixed ports 20000-20399).
set -euo pipefail
cd "$(dirname "$0")/.."

db="${ORV_SITE_DB:-run/site.db}"
server="build/src/server/orvella-server"
nats_port=4222
check=0
media=0
pg=
any=()
while [ $# -gt 0 ]; do
  case "$1" in
    --db) db="$2"; shift 2 ;;
    --pg) pg="$2"; shift 2 ;;
    --server) server="$2"; shift 2 ;;
    --nats-port) nats_port="$2"; shift 2 ;;
    --check) check=1; shift ;;
    --media) media=1; shift ;;
    --any-ports) any=(--probe-port 0 --hall-port 0 --aux-port 0 --im-port 0 --game-port 0 --web-port 0
                      --any-room-ports true); shift ;;
    -h | --help) sed -n '2,23p' "$0"; exit 0 ;;
    *) echo "local_site.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x "$server" ] || { echo "local_site.sh: no server at $server (build orvella-server first)" >&2; exit 1; }
command -v nats-server >/dev/null || [ -x /usr/sbin/nats-server ] || {
  echo "local_site.sh: nats-server is not installed (scripts/setup.sh installs it)" >&2
  exit 1
}
nats_server="$(command -v nats-server || echo /usr/sbin/nats-server)"

logs="$(mktemp -d "${TMPDIR:-/tmp}/orv-site-XXXXXX")"
pids=()
stop_all() {
  # The last started first: the rooms say goodbye while the bus still runs.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_all EXIT
trap 'exit 130' INT TERM

if [ -n "$pg" ]; then
  db="$(scripts/pg_cluster.sh start "$pg" | tail -1)"
  trap 'stop_all; scripts/pg_cluster.sh stop "$pg" >/dev/null 2>&1 || true' EXIT
  echo "[postgresql] $db"
fi
case "$db" in postgresql://* | postgres://*) ;; *) mkdir -p "$(dirname "$db")" ;; esac

# Waits until a process's log shows its ports (the "bus" line ends the list)
# or the process ended.
wait_ready() {
  local name=$1 pid=$2 log=$3
  for _ in $(seq 1 200); do
    if grep -q '^bus ' "$log" 2>/dev/null; then
      sed "s/^/[$name] /" "$log"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "local_site.sh: $name did not start:" >&2
  cat "$log" >&2
  exit 1
}

"$nats_server" -a 127.0.0.1 -p "$nats_port" >"$logs/nats.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$nats_port") 2>/dev/null && break
  sleep 0.05
done
nats="nats://127.0.0.1:$nats_port"
echo "[nats] $nats"

start() {
  local name=$1
  shift
  "$server" --db "$db" --nats "$nats" "$@" ${any[@]+"${any[@]}"} >"$logs/$name.log" 2>&1 &
  pids+=($!)
  wait_ready "$name" "$!" "$logs/$name.log"
}
# The hall first: it creates and seeds a new database.
start hall --role hall
presence_a=6202 presence_b=6203
[ ${#any[@]} -gt 0 ] && presence_a=0 presence_b=0
start rooms-a --role rooms --rooms 301-304 --presence-port "$presence_a"
start rooms-b --role rooms --rooms 305-308 --presence-port "$presence_b"
start game --role game
start web --role web
if [ "$media" = 1 ]; then start media --role media; fi

echo "site running (logs in $logs)"
if [ "$check" = 1 ]; then exit 0; fi
echo "Ctrl+C stops every process"
wait "${pids[0]}"
