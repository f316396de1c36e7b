#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Klemmora (Release), prepares the working directory once and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
ensure_packages "${PROGRAM_PACKAGES[@]}"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKLEMMORA_TESTS=OFF -DKLEMMORA_BENCH=OFF >/dev/null
cmake --build build-release -j"$(nproc)"
./build-release/klemmora-setup
exec ./build-release/klemmora "$@"
