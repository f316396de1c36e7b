#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Rebuilds tools/makeart and regenerates every picture, the icons and the
# sounds under resources/. The output is deterministic: rerunning it on the
# same system gives identical files.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-makeart"

cmake -S "$root/tools/makeart" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j2

QT_QPA_PLATFORM=offscreen
export QT_QPA_PLATFORM
"$build/makeart" "$root/resources"
echo "makeart: wrote $root/resources/{pictures,icon,hicolor,sounds}"
