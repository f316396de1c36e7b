#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the style (.clang-format) and looks for faults (.clang-tidy).
# Too slow for every CI run; run it before a merge.
# Usage: scripts/lint.sh [FILE...]   (default: every C++ source the git tree
# holds for the style, the program's own .cpp files for the fault checks)
# Needs a configured build folder `build` (its compile_commands.json).
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ensure_packages "${LINT_PACKAGES[@]}"
[ -f build/compile_commands.json ] || cmake -S . -B build -G Ninja -DKLEMMORA_BENCH=ON >/dev/null

if [ $# -gt 0 ]; then
    style=("$@")
    faults=("$@")
else
    mapfile -t style < <(git ls-files '*.cpp' '*.h')
    mapfile -t faults < <(git ls-files 'app/*.cpp' 'sheet/*.cpp' 'cycle/*.cpp' 'storage/*.cpp' 'stats/*.cpp' \
        'update/*.cpp' 'support/*.cpp' 'platform/*.cpp' 'setup/*.cpp' 'tests/world/*.cpp')
fi

status=0
echo "== Style: ${#style[@]} files"
clang-format --dry-run "${style[@]}" 2>&1 | grep -E '^[^ ].*: warning:' | cut -d: -f1 | sort | uniq -c | sort -rn
clang-format --dry-run -Werror "${style[@]}" >/dev/null 2>&1 || status=1

echo "== Faults: ${#faults[@]} files"
out=$(printf '%s\n' "${faults[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p build --quiet 2>/dev/null |
    grep -E ': (warning|error):')
if [ -n "$out" ]; then
    echo "$out" | sort -u
    status=1
fi
exit $status
