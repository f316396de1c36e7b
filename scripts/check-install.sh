#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs Klemmora and starts the installed program on a new account (an
# empty home): it must map its pictures from the installed data folder and
# prepare its working directory by itself.
# Usage:
#   scripts/check-install.sh --prefix BUILD_DIR
#       cmake --install into a temporary prefix; checks the layout and starts
#       the program there on Qt's offscreen platform (a test of the suite).
#   scripts/check-install.sh --deb [path/to/klemmora_*.deb]
#       installs the built Debian package with apt, starts its menu entry's
#       command under a virtual X server, removes the package and checks that
#       every file it installed is gone. Needs root (or sudo).
set -euo pipefail
mode=${1:-}
case "$mode" in
    --prefix) build=${2:?"usage: $0 --prefix BUILD_DIR"} ;;
    --deb) ;;
    *) echo "usage: $0 --prefix BUILD_DIR | --deb [FILE.deb]" >&2; exit 2 ;;
esac
fail() { echo "FAIL: $*" >&2; exit 1; }
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

tmp=$(mktemp -d /tmp/klemmora-install-XXXXXX)
pid=""
package_installed() { dpkg-query -W -f='${Status}' klemmora 2>/dev/null | grep -q "install ok installed"; }
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$tmp"
    if [ "$mode" = --deb ] && package_installed; then
        DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq klemmora >/dev/null
    fi
}
trap cleanup EXIT

install_prefix() {
    prefix=$tmp/usr
    cmake --install "$build" --prefix "$prefix" >/dev/null
    for f in bin/klemmora bin/klemmora-setup \
             share/klemmora/pictures/107.png share/klemmora/pictures/107.rgb32 \
             share/klemmora/site/curver.php \
             share/applications/org.klemmora.Klemmora.desktop \
             share/metainfo/org.klemmora.Klemmora.metainfo.xml \
             share/doc/klemmora/copyright; do
        [ -f "$prefix/$f" ] || fail "$f is not installed"
    done
    [ -x "$prefix/bin/klemmora" ] || fail "bin/klemmora is not executable"
    # The modules, where the program looks for them: lib*/klemmora.
    for module in klemmora-sound.so klemmora-http.so; do
        [ -n "$(find "$prefix" -path "$prefix/lib*/klemmora/$module")" ] || fail "$module is not installed"
    done
    for size in 16 22 24 32 48 64 128 256; do
        icon=$prefix/share/icons/hicolor/${size}x${size}/apps/klemmora.png
        [ -f "$icon" ] || fail "no ${size}x${size} icon"
        # The PNG header holds the width and height as 32-bit big-endian numbers.
        dims=$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //')
        want="0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))"
        [ "$dims" = "$want" ] || fail "the ${size}x${size} icon is $dims"
    done
}

install_deb() {
    cd "$(dirname "$0")/.."
    source scripts/deps.sh
    ensure_packages "${SHOT_PACKAGES[@]}"
    deb=${1:-$(ls -1 build-package/klemmora_*.deb | tail -n1)}
    echo "== Installing $deb"
    dpkg-deb --field "$deb" Package Version Depends
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$(realpath "$deb")" >/dev/null
    dpkg -L klemmora | sort >"$tmp/files.txt"
    grep -qx /usr/bin/klemmora "$tmp/files.txt" || fail "no /usr/bin/klemmora"
    grep -qx /usr/share/applications/org.klemmora.Klemmora.desktop "$tmp/files.txt" || fail "no menu entry"
    grep -qx /usr/share/doc/klemmora/copyright "$tmp/files.txt" || fail "no copyright file"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate /usr/share/applications/org.klemmora.Klemmora.desktop
    fi
    /usr/bin/klemmora --version
    prefix=/usr
}

# Starts the program on a new account; the shell in between writes the
# program's own process id and becomes it.
start_on_new_account() {
    home=$tmp/home
    mkdir -p "$home"
    if [ "$mode" = --deb ]; then
        local cmd
        cmd=$(sed -n 's/^Exec=//p' /usr/share/applications/org.klemmora.Klemmora.desktop)
        env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY HOME="$home" \
            xvfb-run -a sh -c 'echo $$ >"$0"; exec '"$cmd" "$tmp/pid" >"$tmp/run.txt" 2>&1 &
    else
        env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" QT_QPA_PLATFORM=offscreen \
            sh -c 'echo $$ >"$0"; exec "$1"' "$tmp/pid" "$prefix/bin/klemmora" >"$tmp/run.txt" 2>&1 &
    fi
    pid=$!
}

# The start counter is written while the window is made, after the working
# directory was read: no box stopped the start before it.
wait_for_start() {
    conf=$home/.config/Klemmora/klemmora.conf
    skin=$prefix/share/klemmora/pictures/107.rgb32
    for _ in $(seq 1 300); do
        kpid=$(cat "$tmp/pid" 2>/dev/null || true)
        if [ -n "$kpid" ] && grep -qF "$skin" "/proc/$kpid/maps" 2>/dev/null && grep -q '^sgcn=1$' "$conf" 2>/dev/null; then
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || { cat "$tmp/run.txt" >&2; fail "the installed program ended early"; }
        sleep 0.1
    done
    cat "$tmp/run.txt" >&2
    fail "the installed program did not start with $skin mapped and sgcn=1 in $conf"
}

check_work_dir() {
    work=$home/.local/share/Klemmora
    grep -qx "wkdir=$work" "$conf" || fail "wkdir=$work is not in $conf"
    for f in sound/ding.wav sound/ringin.wav site/index.html site/curver.php; do
        [ -f "$work/$f" ] || fail "the first start did not install $f"
    done
    for d in dailytask stats; do
        [ -d "$work/$d" ] || fail "the first start did not make $d/"
    done
    echo "installed program: pictures from $prefix/share/klemmora, working directory $work prepared"
}

remove_deb() {
    echo "== Removing"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq klemmora >/dev/null
    local left=0
    while read -r f; do
        [ -f "$f" ] || [ -L "$f" ] || continue
        echo "left behind: $f" >&2
        left=1
    done <"$tmp/files.txt"
    [ -e /usr/share/klemmora ] && { echo "left behind: /usr/share/klemmora" >&2; left=1; }
    [ $left -eq 0 ] || fail "files of the package are left after its removal"
    echo "removed: all $(wc -l <"$tmp/files.txt") paths of the package checked, no file left"
}

if [ "$mode" = --deb ]; then install_deb "${2:-}"; else install_prefix; fi
echo "== First start on a new account"
start_on_new_account
wait_for_start
check_work_dir
kill "$kpid"
wait "$pid" 2>/dev/null || true
pid=""
if [ "$mode" = --deb ]; then remove_deb; fi
