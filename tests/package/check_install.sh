#!/bin/sh
# `cmake --install` into a fresh prefix gives the XDG layout, the desktop files pass
# their validators, and the installed programs run from there (not portable: the
# player's files go to XDG_DATA_HOME).
#     check_install.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/sonelle bin/sonelle-tool share/applications/sonelle.desktop \
         share/icons/hicolor/scalable/apps/sonelle.svg share/metainfo/io.github.sonelle.sonelle.metainfo.xml \
         share/bash-completion/completions/sonelle-tool share/doc/sonelle/copyright; do
    test -f "$prefix/$f" || { echo "missing: $f"; exit 1; }
done
for size in 16 22 24 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/sonelle.png
    test "$(identify -format '%wx%h' "$png")" = "${size}x${size}" || { echo "bad icon: $png"; exit 1; }
done
ls "$prefix"/lib/sonelle/Plugin/*.so >/dev/null
desktop-file-validate "$prefix/share/applications/sonelle.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/io.github.sonelle.sonelle.metainfo.xml" >/dev/null

"$prefix/bin/sonelle" --help | grep -q -- --home
"$prefix/bin/sonelle-tool" formats --help | grep -q formats
# The installed player finds its plug-ins in lib/sonelle/Plugin and keeps its files in
# the user's data folder, never beside the executable.
mkdir -p "$work/data" "$work/run"
chmod 700 "$work/run"
XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run SONELLE_AUDIO_OUT=null QT_QPA_PLATFORM=offscreen \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent "$prefix/bin/sonelle" >"$work/out" 2>&1 &
pid=$!
i=0
while [ ! -f "$work/data/sonelle/Setting/Setting.ini" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
kill -TERM $pid
wait $pid || { cat "$work/out"; exit 1; }
test -f "$work/data/sonelle/Setting/Setting.ini" || { echo "no settings in XDG_DATA_HOME"; cat "$work/out"; exit 1; }
test ! -e "$prefix/bin/Setting" || { echo "the installed player wrote beside its executable"; exit 1; }
if grep -q "no decoder plug-ins" "$work/out"; then cat "$work/out"; exit 1; fi
echo "install tree ok"
