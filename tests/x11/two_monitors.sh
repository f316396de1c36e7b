#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on the current X display split into two monitors side by
# side, as Qt then sees two screens: "low", 1280 x 1024 at ratio 1, and
# right of it "high", 2560 x 2048 at ratio 2. The server must run with
# -noreset, or the monitors go when xrandr, its last client, leaves.
xrandr --setmonitor low 1280/338x1024/270+0+0 screen >/dev/null || { echo "xrandr cannot set monitors" >&2; exit 1; }
xrandr --setmonitor high 2560/338x2048/270+1280+0 none >/dev/null || { echo "xrandr cannot set monitors" >&2; exit 1; }
QT_SCREEN_SCALE_FACTORS="low=1;high=2" exec "$@"
