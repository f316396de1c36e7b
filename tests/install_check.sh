#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed program
# there on a new account (an empty home): it must take its pictures from the
# installed data folder and prepare its working directory by itself.
# Usage: install_check.sh BUILD_DIR
set -euo pipefail
build=$1
tmp=$(mktemp -d /tmp/klemmora-install-XXXXXX)
pid=""
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$tmp/usr
cmake --install "$build" --prefix "$prefix" >/dev/null

# The layout.
for f in bin/klemmora bin/klemmora-setup \
         share/klemmora/pictures/107.png share/klemmora/pictures/107.rgb32 \
         share/klemmora/site/curver.php \
         share/applications/org.klemmora.Klemmora.desktop \
         share/metainfo/org.klemmora.Klemmora.metainfo.xml; do
    [ -f "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/bin/klemmora" ] || fail "bin/klemmora is not executable"
for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/klemmora.png
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    # The PNG header holds the width and height as 32-bit big-endian numbers.
    dims=$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //')
    want="0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))"
    [ "$dims" = "$want" ] || fail "the ${size}x${size} icon is $dims"
done

# A first start on a new account.
home=$tmp/home
mkdir -p "$home"
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" QT_QPA_PLATFORM=offscreen \
    "$prefix/bin/klemmora" >"$tmp/out.txt" 2>&1 &
pid=$!
conf=$home/.config/Klemmora/klemmora.conf
skin=$prefix/share/klemmora/pictures/107.rgb32
for _ in $(seq 1 300); do
    # The start counter is written while the window is made, after the
    # working directory was read: no box stopped the start before it.
    if grep -q '^sgcn=1$' "$conf" 2>/dev/null && grep -qF "$skin" "/proc/$pid/maps" 2>/dev/null; then
        break
    fi
    kill -0 "$pid" 2>/dev/null || { cat "$tmp/out.txt" >&2; fail "the installed program ended early"; }
    sleep 0.1
done
grep -qF "$skin" "/proc/$pid/maps" || fail "the installed program did not map $skin"
grep -q '^sgcn=1$' "$conf" || fail "the installed program did not get past its start (no sgcn=1 in $conf)"
work=$home/.local/share/Klemmora
grep -qx "wkdir=$work" "$conf" || fail "wkdir=$work is not in $conf"
for f in sound/ding.wav sound/ringin.wav site/curver.php; do
    [ -f "$work/$f" ] || fail "the first start did not install $f"
done
for d in dailytask stats; do
    [ -d "$work/$d" ] || fail "the first start did not make $d/"
done
echo "installed program: pictures from $prefix/share/klemmora, working directory $work prepared"
