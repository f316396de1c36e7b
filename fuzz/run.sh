#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets in build-fuzz (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one for a bounded time.
# Usage: fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]   (default 60 s, all targets)
# Each target starts from a temporary copy of fuzz/corpus/<target>, so the
# committed seeds stay small. Prints the executions per target and whether
# anything was found, writes the same figures to fuzz/last-run.txt and exits
# non-zero on any crash, sanitizer report or broken check.
set -uo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_daily_task fuzz_inventory fuzz_month_stats fuzz_version_page fuzz_paste)

source scripts/deps.sh
ensure_packages "${PROGRAM_PACKAGES[@]}" clang libclang-rt-14-dev

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKLEMMORA_FUZZ=ON -DKLEMMORA_TESTS=OFF -DKLEMMORA_BENCH=OFF >/dev/null || exit 1
ninja -C build-fuzz -j2 "${targets[@]}" >/dev/null || { echo "build failed"; exit 1; }

# The longest input each target reads whole: one layout byte and a 25-row
# file; a text block; a month; a reply past the 4096-byte buffer; a paste
# that can fill every row.
declare -A maxLen=([fuzz_daily_task]=2048 [fuzz_inventory]=2048 [fuzz_month_stats]=1024
                   [fuzz_version_page]=5000 [fuzz_paste]=2048)

scratch=$(mktemp -d /tmp/klemmora-fuzzrun-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
findings="$repo/build-fuzz/findings"
export QT_QPA_PLATFORM=offscreen TZ=UTC LC_ALL=C.UTF-8 TMPDIR="$scratch"
# A smaller quarantine than ASan's 256 MB: the pages' pictures are large and
# churn through it, which costs more than half the executions otherwise.
export ASAN_OPTIONS=quarantine_size_mb=32:detect_leaks=1
export LSAN_OPTIONS="suppressions=$repo/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

report=("Klemmora fuzz run, $(date -u '+%Y-%m-%d %H:%M UTC'), ${seconds} s per target, clang $(clang --version | sed -n 's/.*clang version \([0-9.]*\).*/\1/p')")
report+=("$(printf '%-18s %10s %8s %7s  %s' target executions exec/s corpus result)")
failed=0
for t in "${targets[@]}"; do
    work="$scratch/$t"
    mkdir -p "$work/corpus" "$work/artifacts"
    cp -r "fuzz/corpus/$t/." "$work/corpus/" 2>/dev/null
    log="$work/log"
    ./build-fuzz/"$t" "$work/corpus" -max_total_time="$seconds" -max_len="${maxLen[$t]:-4096}" \
        -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$work/artifacts/" >"$log" 2>&1
    rc=$?
    runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -1)
    [ -z "$runs" ] && runs=$(sed -n 's/^#\([0-9]*\).*/\1/p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *\([0-9]*\).*/\1/p' "$log" | tail -1)
    corpus=$(find "$work/corpus" -type f | wc -l)
    result="nothing found"
    if [ $rc -ne 0 ] || grep -qE "ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:|FUZZ CHECK FAILED|deadly signal" "$log" ||
        [ -n "$(ls -A "$work/artifacts")" ]; then
        failed=1
        mkdir -p "$findings/$t"
        cp "$work/artifacts/"* "$findings/$t/" 2>/dev/null
        cp "$log" "$findings/$t/log"
        why=$(grep -m1 -oE "ERROR: [A-Za-z]+: [a-z-]+|runtime error: .{0,60}|FUZZ CHECK FAILED== .{0,80}|deadly signal" "$log")
        result="FOUND (${why:-exit $rc}); input and log in build-fuzz/findings/$t"
    fi
    line=$(printf '%-18s %10s %8s %7s  %s' "$t" "${runs:-0}" "${rate:-?}" "$corpus" "$result")
    echo "$line"
    report+=("$line")
done

printf '%s\n' "${report[@]}" >fuzz/last-run.txt
[ $failed -eq 0 ] && echo "all targets ran clean" || echo "FINDINGS: see build-fuzz/findings"
exit $failed
