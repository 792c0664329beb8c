#!/bin/sh
# `cpack -G DEB` gives a package lintian finds no error in; where this runs as root with
# apt, the package installs, runs from PATH, shows in the menu and goes away cleanly.
#     check_deb.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
deb=$(ls "$work"/sonelle_*.deb)
dpkg-deb --field "$deb" Depends | tr ',' '\n' | sed 's/^ *//' > "$work/depends"
for lib in libqt6widgets6 libqt6dbus6 libsoundtouch1 libavformat59 libsdl2-2.0-0 libmediainfo0v5 libopenmpt0; do
    grep -q "^$lib" "$work/depends" || { echo "Depends lacks $lib"; cat "$work/depends"; exit 1; }
done
lintian --no-tag-display-limit "$deb" > "$work/lintian" 2>&1 || true
if grep '^E:' "$work/lintian"; then exit 1; fi

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
    echo "not root: install and removal not tried"
    exit 0
fi
if dpkg-query -W -f='${db:Status-Status}' sonelle 2>/dev/null | grep -qx installed; then
    echo "a sonelle package is installed already: install and removal not tried"
    exit 0
fi
apt="apt-get -y -q -o DPkg::Lock::Timeout=300"
cleanup() { $apt purge sonelle >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT
DEBIAN_FRONTEND=noninteractive $apt install "$deb" >"$work/apt" 2>&1 || { cat "$work/apt"; exit 1; }
test "$(command -v sonelle)" = /usr/bin/sonelle
(cd / && env -i PATH=/usr/bin:/bin sonelle --help) | grep -q -- --home
(cd / && env -i PATH=/usr/bin:/bin sonelle-tool --help) | grep -q render
desktop-file-validate /usr/share/applications/sonelle.desktop
appstreamcli validate --no-net /usr/share/metainfo/io.github.sonelle.sonelle.metainfo.xml >/dev/null
dpkg -L sonelle > "$work/files"
DEBIAN_FRONTEND=noninteractive $apt remove sonelle >"$work/apt" 2>&1 || { cat "$work/apt"; exit 1; }
left=""
while read -r f; do
    if [ -f "$f" ]; then left="$left $f"; fi
done < "$work/files"
test -z "$left" || { echo "left after removal:$left"; exit 1; }
test ! -e /usr/lib/sonelle || { echo "/usr/lib/sonelle left after removal"; exit 1; }
echo "package ok"
