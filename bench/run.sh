#!/usr/bin/env bash
# Builds the benchmark programs (Release) and prints Klemmora's figures,
# with real windows under a virtual X server. Arguments: [runs] [quick|long]
# ("quick" skips the 2-minute Pomodoro, "long" runs a 25-minute one instead).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ensure_packages "${PROGRAM_PACKAGES[@]}" "${SHOT_PACKAGES[@]}"
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKLEMMORA_TESTS=OFF -DKLEMMORA_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target bare_window klemmora_firstframe klemmora_pomodoro klemmora_bench
xvfb-run -a -s '-screen 0 1280x1024x24' ./build-bench/klemmora_bench "$@"
