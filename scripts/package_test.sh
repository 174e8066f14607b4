#!/usr/bin/env bash
# The package test: builds the Debian packages orvella-client and orvella-server,
# installs them into a fresh Debian 12 root (debootstrap from deb.debian.org),
# and there, in a network namespace of its own (loopback only, so that servers
# on this machine do not matter):
#   - checks the installed menu entry and metainfo (desktop-file-validate,
#     appstreamcli validate) and the systemd unit (systemd-analyze verify),
#   - starts the installed server with its installed settings until it listens,
#   - starts the installed client under Xvfb until its login window is shown,
#     with its audio/video engine running on the test picture and tone,
#   - starts the client a second time: it must hand over and end with 0.
# Needs root (debootstrap, chroot, unshare) and a few minutes; the downloaded
# Debian packages are kept in build-package/debcache for the next run.
# ORV_KEEP_ROOT=1 keeps the root folder for a look afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=$src/build-package
cache=$build/debcache
mirror=${ORV_DEBIAN_MIRROR:-http://deb.debian.org/debian}

say() { echo "package_test: $*"; }
fail() { echo "package_test: FAILED: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root (debootstrap and chroot need it)"

# --- the packages ---
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# The build type and flags of the other builds here, so that ccache shares their objects;
# the packages are stripped.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_WERROR=ON -DORV_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --target orvella-server OrvellaClient Rotora orv_app_icons -j "$(nproc)"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
client_deb=$(ls "$build"/orvella-client_*.deb)
server_deb=$(ls "$build"/orvella-server_*.deb)
say "built $(basename "$client_deb") and $(basename "$server_deb")"

# What each package holds: its own files only.
dpkg-deb -c "$server_deb" | awk '{print $6}' | grep -v '/$' | grep -qv -e '^./usr/bin/orvella-server$' \
  -e '^./etc/orvella/' -e '^./usr/lib/systemd/system/orvella-server.service$' &&
  fail "orvella-server holds files of others: $(dpkg-deb -c "$server_deb" | awk '{print $6}')"
dpkg-deb -c "$client_deb" | awk '{print $6}' | grep -v '/$' | grep -v -e '^./usr/lib/orvella/' \
  -e '^./usr/bin/orvella-client$' -e '^./usr/share/applications/' -e '^./usr/share/icons/hicolor/' \
  -e '^./usr/share/metainfo/' && fail "orvella-client holds files outside its folders"

# --- a fresh Debian 12 root ---
root=$(mktemp -d /tmp/orvella-root.XXXXXX)
mounts=()
cleanup() {
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
  if [ "${ORV_KEEP_ROOT:-0}" = 1 ]; then say "root kept in $root"; else rm -rf "$root"; fi
}
trap cleanup EXIT
mkdir -p "$cache"
say "debootstrap bookworm into $root"
debootstrap --variant=minbase --cache-dir="$cache" --include=ca-certificates bookworm "$root" "$mirror" >"$build/debootstrap.log" 2>&1 ||
  fail "debootstrap (see $build/debootstrap.log)"
bind() {
  mkdir -p "$root$2"
  mount --bind "$1" "$root$2"
  mounts+=("$root$2")
}
mount -t proc proc "$root/proc" && mounts+=("$root/proc")
bind /dev /dev
bind /dev/pts /dev/pts
bind "$cache" /var/cache/apt/archives
cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
cp "$client_deb" "$server_deb" "$root/tmp/"
say "installing the packages with their dependencies"
chroot "$root" /usr/bin/env DEBIAN_FRONTEND=noninteractive sh -c \
  "apt-get update -q && apt-get install -y -q --no-install-recommends /tmp/$(basename "$server_deb") /tmp/$(basename "$client_deb") \
   xvfb xauth desktop-file-utils appstream systemd" >"$build/apt.log" 2>&1 || fail "apt-get install (see $build/apt.log)"

# --- inside the root: checks, the server, the client ---
cat >"$root/tmp/inside.sh" <<'INSIDE'
set -eu
fail() { echo "package_test: FAILED: $*" >&2; exit 1; }
cd /tmp
desktop-file-validate /usr/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net /usr/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
[ -f /usr/share/icons/hicolor/48x48/apps/orvella.png ] || fail "no 48x48 icon"
# The unit, read by systemd's own checker (no systemd runs in the root).
systemd-analyze verify /usr/lib/systemd/system/orvella-server.service || fail "systemd-analyze verify"
orvella-server --version
orvella-client --version

# The server with the installed settings, as the service starts it.
orvella-server --config /etc/orvella/orvella-server.conf --db /tmp/orvella-server.db --pwhash min >/tmp/server.log 2>&1 &
server=$!
i=0
until grep -q "^orvella-server listening:" /tmp/server.log; do
  kill -0 $server 2>/dev/null || { cat /tmp/server.log; fail "the installed server ended"; }
  i=$((i + 1)); [ $i -lt 300 ] || fail "the installed server did not listen"
  sleep 0.1
done
echo "package_test: the installed server listens"

Xvfb :5 -screen 0 1280x1024x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
xvfb=$!
export DISPLAY=:5 XDG_RUNTIME_DIR=/tmp/runtime
mkdir -p -m 700 $XDG_RUNTIME_DIR
i=0
until [ -e /tmp/.X11-unix/X5 ]; do i=$((i + 1)); [ $i -lt 100 ] || fail "Xvfb did not start"; sleep 0.1; done

# The real audio/video engine with the test picture and tone (no camera or
# sound card here): the client's log says which devices it uses.
ORVELLA_STARTUP_REPORT=1 orvella-client --test-devices >/tmp/client.log 2>&1 &
client=$!
i=0
until grep -q "login window shown after" /tmp/client.log; do
  kill -0 $client 2>/dev/null || { cat /tmp/client.log; fail "the installed client ended"; }
  i=$((i + 1)); [ $i -lt 600 ] || { cat /tmp/client.log; fail "no login window"; }
  sleep 0.1
done
grep "login window shown after" /tmp/client.log
log=$HOME/.local/state/Orvella/orvella-client.log
grep -q "测试画面和测试音" "$log" || { cat "$log"; fail "the installed client does not run its audio/video engine"; }
grep -q "音视频组件无法启动" "$log" && { cat "$log"; fail "the installed client's audio/video engine could not start"; }
echo "package_test: the installed client runs its audio/video engine with the test devices"
timeout 30 orvella-client x || fail "the second start of the client did not end with 0"
kill -0 $client || fail "the running client ended on the second start"
echo "package_test: a second start handed over and ended with 0"
kill $client $server $xvfb 2>/dev/null || true
wait $server || true
INSIDE
say "running the installed server and client"
unshare --net sh -c "ip link set lo up && chroot '$root' /bin/sh /tmp/inside.sh" || fail "inside the Debian root"
say "passed"
