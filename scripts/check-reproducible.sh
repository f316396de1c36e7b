#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program twice from the same source, each time in a fresh build
# folder, and compares the two programs byte for byte; a difference (a time,
# a folder name) means two builds of one commit could not be checked against
# each other, which Debian's reproducible builds expect.
# Usage: scripts/check-reproducible.sh [SCRATCH]   (default: a temporary folder)
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
scratch=${1:-$(mktemp -d)}
keep=${1:+yes}
trap '[ -n "$keep" ] || rm -rf "$scratch"' EXIT
mkdir -p "$scratch"
# ccache would hand the second build the first one's objects.
export CCACHE_DISABLE=1
unset CMAKE_CXX_COMPILER_LAUNCHER
jobs=${KLEMMORA_JOBS:-5}
for n in 1 2; do
    dir=$scratch/build-$n
    rm -rf "$dir"
    cmake -S "$source" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKLEMMORA_TESTS=OFF -DKLEMMORA_BENCH=OFF \
        >"$scratch/configure-$n.log"
    cmake --build "$dir" --target klemmora -j"$jobs" >"$scratch/build-$n.log"
done
if cmp "$scratch/build-1/klemmora" "$scratch/build-2/klemmora"; then
    echo "reproducible: two builds of $(git rev-parse --short HEAD 2>/dev/null || echo this source) are the same bytes"
else
    echo "NOT reproducible: the two builds differ" >&2
    exit 1
fi
