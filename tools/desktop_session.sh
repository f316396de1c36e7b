# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the screenshot scripts inside their virtual X session: a plain
# desktop colour, so the sheet's punched holes and the timer's round corners
# show what is behind them instead of black, and a window manager. What a
# script starts goes into pids and is ended when the script ends.
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
convert -size 1280x1024 xc:'#4a6f8a' "$HOME/desktop.png"
display -window root "$HOME/desktop.png" || true
openbox >"$HOME/openbox.log" 2>&1 & pids+=($!)
sleep 1
