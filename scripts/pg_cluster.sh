#!/usr/bin/env bash
# A throw-away PostgreSQL 15 cluster for tests and local multi-process runs.
#
#   scripts/pg_cluster.sh start DIR   starts it (again) and prints its URL, also written to DIR/url
#   scripts/pg_cluster.sh stop DIR    stops it and removes its data; nothing to do is no error
#
# The cluster runs as the unprivileged `postgres` user (the server refuses to
# run as root), listens on 127.0.0.1 only, on a free port, with its socket in
# its own folder and trust authentication for loopback connections: no
# password, and nothing reachable from another machine. Durability is off
# (fsync): its data lives only as long as the tests that use it.
set -euo pipefail

bin=${ORV_PG_BIN:-/usr/lib/postgresql/15/bin}
owner=postgres
database=orvella

usage() {
  echo "usage: $0 start|stop DIR" >&2
  exit 2
}

[ $# -eq 2 ] || usage
action=$1
mkdir -p "$2"
dir=$(cd "$2" && pwd)
cd /  # the cluster's owner may not enter the caller's folder

# Runs a command as the cluster's owner (directly when we are not root).
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$owner" -- "$@"
  else
    "$@"
  fi
}

# The folder holding data and socket: DIR/cluster when the owner can reach it,
# else a fresh folder under /tmp (DIR may lie below a folder only root enters).
# DIR/cluster-dir remembers which.
cluster_dir() {
  if [ -f "$dir/cluster-dir" ]; then
    cat "$dir/cluster-dir"
  else
    echo ""
  fi
}

running() {
  local c=$1
  [ -n "$c" ] && [ -f "$c/data/PG_VERSION" ] && as_owner "$bin/pg_ctl" -D "$c/data" status >/dev/null 2>&1
}

# A port nobody listens on: random tries in 20000-59999 checked against the
# kernel's table of listening TCP sockets (v4 and v6).
free_port() {
  local port hex
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 40000))
    hex=$(printf '%04X' "$port")
    if ! awk -v h=":$hex" '$4 == "0A" && substr($2, length($2) - 4) == h { found = 1 } END { exit !found }' \
      /proc/net/tcp /proc/net/tcp6 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  echo "no free port found" >&2
  return 1
}

stop_cluster() {
  local c
  c=$(cluster_dir)
  if running "$c"; then
    as_owner "$bin/pg_ctl" -D "$c/data" stop -m fast -w >/dev/null
  fi
  if [ -n "$c" ]; then rm -rf "$c"; fi
  rm -f "$dir/url" "$dir/cluster-dir"
}

start_cluster() {
  [ -x "$bin/initdb" ] || {
    echo "PostgreSQL 15 is not installed ($bin); run scripts/setup.sh" >&2
    exit 1
  }
  local c
  c=$(cluster_dir)
  if running "$c" && [ -s "$dir/url" ]; then
    cat "$dir/url"
    return 0
  fi
  stop_cluster  # whatever a crashed run left behind

  if [ "$(id -u)" -eq 0 ] && ! id "$owner" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$owner"
  fi
  c=$dir/cluster
  mkdir -p "$c"
  if [ "$(id -u)" -eq 0 ]; then
    chown "$owner" "$c"
    if ! runuser -u "$owner" -- test -w "$c"; then
      rmdir "$c"
      c=$(mktemp -d /tmp/orv-pg-XXXXXX)
      chown "$owner" "$c"
    fi
  fi
  chmod 700 "$c"
  echo "$c" >"$dir/cluster-dir"

  as_owner "$bin/initdb" -D "$c/data" -U postgres -E UTF8 --locale=C.UTF-8 \
    --auth-local=trust --auth-host=trust >"$c/initdb.log" 2>&1 || {
    cat "$c/initdb.log" >&2
    exit 1
  }
  local port url
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    if as_owner "$bin/pg_ctl" -D "$c/data" -l "$c/server.log" -w -t 60 start -o \
      "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$c -c fsync=off \
       -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" >/dev/null; then
      url="postgresql://postgres@127.0.0.1:$port/$database"
      as_owner "$bin/createdb" -h 127.0.0.1 -p "$port" -U postgres "$database"
      echo "$url" >"$dir/url"
      echo "$url"
      return 0
    fi
    # The port was taken between the check and the start: try another.
  done
  tail -20 "$c/server.log" >&2 || true
  echo "the PostgreSQL cluster did not start" >&2
  exit 1
}

case "$action" in
  start) start_cluster ;;
  stop) stop_cluster ;;
  *) usage ;;
esac
