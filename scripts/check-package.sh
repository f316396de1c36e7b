#!/usr/bin/env bash
# Checks the built Debian package on this machine: installs it with apt,
# starts /usr/bin/klemmora on a new account under a virtual X server (it must
# map its pictures from /usr/share/klemmora and prepare its working directory
# by itself), removes the package and checks that every file it installed is
# gone. Needs root (or sudo); leaves the package removed.
# Usage: scripts/check-package.sh [path/to/klemmora_*.deb]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ensure_packages "${SHOT_PACKAGES[@]}"
deb=${1:-$(ls -1 build-package/klemmora_*.deb | tail -n1)}
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
fail() { echo "FAIL: $*" >&2; exit 1; }

tmp=$(mktemp -d /tmp/klemmora-package-XXXXXX)
pid=""
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$tmp"
    if dpkg-query -W -f='${Status}' klemmora 2>/dev/null | grep -q "install ok installed"; then
        DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq klemmora >/dev/null
    fi
}
trap cleanup EXIT

echo "== Installing $deb"
dpkg-deb --field "$deb" Package Version Depends
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$(realpath "$deb")" >/dev/null
dpkg -L klemmora | sort >"$tmp/files.txt"
grep -qx /usr/bin/klemmora "$tmp/files.txt" || fail "no /usr/bin/klemmora"
grep -qx /usr/share/applications/org.klemmora.Klemmora.desktop "$tmp/files.txt" || fail "no menu entry"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate /usr/share/applications/org.klemmora.Klemmora.desktop
fi
/usr/bin/klemmora --version

echo "== First start of the menu entry's command on a new account"
home=$tmp/home
mkdir -p "$home"
cmd=$(sed -n 's/^Exec=//p' /usr/share/applications/org.klemmora.Klemmora.desktop)
# The shell in between writes its own process id and becomes the program.
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY HOME="$home" \
    xvfb-run -a sh -c 'echo $$ >"$0"; exec '"$cmd" "$tmp/pid" >"$tmp/run.txt" 2>&1 &
pid=$!
conf=$home/.config/Klemmora/klemmora.conf
skin=/usr/share/klemmora/pictures/107.rgb32
ok=""
for _ in $(seq 1 300); do
    kpid=$(cat "$tmp/pid" 2>/dev/null || true)
    if [ -n "$kpid" ] && grep -qF "$skin" "/proc/$kpid/maps" 2>/dev/null && grep -q '^sgcn=1$' "$conf" 2>/dev/null; then
        ok=1
        break
    fi
    sleep 0.1
done
[ -n "$ok" ] || { cat "$tmp/run.txt" >&2; fail "klemmora did not start with $skin mapped and sgcn=1 in $conf"; }
work=$home/.local/share/Klemmora
grep -qx "wkdir=$work" "$conf" || fail "wkdir is not $work"
for f in sound/ding.wav sound/ringin.wav site/index.html; do [ -f "$work/$f" ] || fail "no $work/$f"; done
echo "started: pictures mapped from /usr/share/klemmora, working directory $work prepared"
kill "$kpid"
wait "$pid" 2>/dev/null || true
pid=""

echo "== Removing"
DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq klemmora >/dev/null
left=0
while read -r f; do
    [ -f "$f" ] || [ -L "$f" ] || continue
    echo "left behind: $f" >&2
    left=1
done <"$tmp/files.txt"
[ -e /usr/share/klemmora ] && { echo "left behind: /usr/share/klemmora" >&2; left=1; }
[ $left -eq 0 ] || fail "files of the package are left after its removal"
echo "removed: all $(wc -l <"$tmp/files.txt") paths of the package checked, no file left"
