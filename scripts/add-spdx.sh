#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the licence's SPDX identifier at the top of every source, CMake and
# shell file that git tracks, once: a file that names it already in its first
# lines is left alone, so the script may be run again at any time.
#   C++ files:    // SPDX-License-Identifier: GPL-3.0-or-later   (first line)
#   CMake, shell: # SPDX-License-Identifier: GPL-3.0-or-later    (first line,
#                 after the #! line where there is one)
# Run from anywhere: scripts/add-spdx.sh [--check]
# With --check it changes nothing and lists the files still without it
# (exit code 1 when there are any).
set -euo pipefail
cd "$(dirname "$0")/.."
id="SPDX-License-Identifier: GPL-3.0-or-later"
check=0
[ "${1:-}" = "--check" ] && check=1
missing=0
while IFS= read -r -d '' file; do
    [ -f "$file" ] || continue
    if head -n 3 "$file" | grep -q "SPDX-License-Identifier:"; then
        continue
    fi
    missing=$((missing + 1))
    if [ "$check" = 1 ]; then
        echo "$file"
        continue
    fi
    case "$file" in
        *.cpp|*.h) line="// $id" ;;
        *) line="# $id" ;;
    esac
    tmp=$(mktemp "$file.spdx-XXXXXX")
    if [ "$(head -c 2 "$file")" = "#!" ]; then
        { head -n 1 "$file"; echo "$line"; tail -n +2 "$file"; } >"$tmp"
    else
        { echo "$line"; cat "$file"; } >"$tmp"
    fi
    chmod --reference="$file" "$tmp"
    mv "$tmp" "$file"
done < <(git ls-files -z -- '*.cpp' '*.h' '*.cmake' '*.sh' 'CMakeLists.txt' '*/CMakeLists.txt')
if [ "$check" = 1 ]; then
    [ "$missing" = 0 ]
else
    echo "add-spdx: $missing file(s) given the identifier"
fi
