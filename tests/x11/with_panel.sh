#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on the current X display under openbox with a tint2 panel,
# once the window manager has published the work area the panel leaves:
# KLEMMORA_WORKAREA then holds it as x,y,width,height.
log=$(mktemp)
openbox >"$log" 2>&1 &
wm=$!
tint2 >/dev/null 2>&1 &
panel=$!
trap 'kill $panel $wm 2>/dev/null; rm -f "$log"' EXIT
screen=$(xwininfo -root | awk '/Height:/ {print $2}')
area=""
i=0
# Up to 30 s: a loaded machine (the sanitizer run beside other X tests) has
# kept openbox from publishing it for over 10 s. A window manager that ended
# before publishing it (seen under that load) is started again.
while [ $i -lt 300 ]; do
    area=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1,\2,\3,\4/p')
    height=$(echo "$area" | cut -d, -f4)
    [ -n "$height" ] && [ "$height" -lt "$screen" ] && break
    if [ -z "$area" ] && ! kill -0 $wm 2>/dev/null; then
        openbox >>"$log" 2>&1 &
        wm=$!
    fi
    i=$((i + 1))
    sleep 0.1
done
[ -n "$area" ] || { echo "no work area from the window manager; openbox said:" >&2; cat "$log" >&2; exit 1; }
KLEMMORA_WORKAREA=$area "$@"
