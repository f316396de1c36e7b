#!/usr/bin/env bash
# Makes the README's screenshots: the three pages and the timer window of the
# real program under a virtual X server, on a demo day and month.
# Output: docs/shot-todo.png, docs/shot-inventory.png, docs/shot-stats.png, docs/shot-timer.png
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ensure_packages "${PROGRAM_PACKAGES[@]}" "${SHOT_PACKAGES[@]}"
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKLEMMORA_TESTS=OFF -DKLEMMORA_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target klemmora klemmora-setup klemmora_demo
out=$PWD/docs
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
./build-bench/klemmora-setup >/dev/null
cat >>"$XDG_CONFIG_HOME/Klemmora/klemmora.conf" <<CONF
[settings]
tmrwndx=760
tmrwndy=90
CONF
QT_QPA_PLATFORM=offscreen ./build-bench/klemmora_demo >/dev/null

xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
  set -e
  ./build-bench/klemmora & pid=$!
  sleep 3
  shot() { import -window root -crop 670x865+60+0 +repage "$1"; }
  xdotool mousemove 560 70 click 1                 # the caret on the first task
  sleep 0.5
  shot "'"$out"'/shot-todo.png"
  xdotool mousemove 654 14 click 1; sleep 0.7      # next page: the inventory
  shot "'"$out"'/shot-inventory.png"
  xdotool mousemove 654 14 click 1; sleep 0.7      # next page: the statistics
  shot "'"$out"'/shot-stats.png"
  xdotool mousemove 654 14 click 1; sleep 0.5      # back to the To-do Sheet
  xdotool mousemove 300 160 click 1; sleep 0.3     # the caret on the third task
  xdotool key F5; sleep 2
  import -window root -crop 440x200+560+0 +repage "'"$out"'/shot-timer.png"
  xdotool key F6; sleep 0.3
  kill $pid
'
ls -l "$out"
