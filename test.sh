#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program and runs the whole test suite headless, then builds the
# suite again with AddressSanitizer and UndefinedBehaviorSanitizer and runs it
# there; any sanitizer report fails the run, and so does a compiler warning
# (KLEMMORA_WERROR=OFF ./test.sh lets warnings pass, e.g. on a newer compiler).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
ensure_packages "${PROGRAM_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
export QT_QPA_PLATFORM=offscreen TZ=UTC LC_ALL=C.UTF-8
jobs=$(nproc)

echo "== Build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKLEMMORA_BENCH=OFF -DKLEMMORA_WERROR="${KLEMMORA_WERROR:-ON}" >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs" --timeout 300)

echo "== Build and tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKLEMMORA_SANITIZE=ON -DKLEMMORA_BENCH=OFF -DKLEMMORA_WERROR="${KLEMMORA_WERROR:-ON}" >/dev/null
cmake --build build-asan -j"$jobs" --target klemmora_tests
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-asan && ctest --output-on-failure -j"$jobs" --timeout 600)
