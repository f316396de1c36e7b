#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# klemmora-setup.exe under Wine, as the installer runs it (/S: no box, the
# result in its exit code): it names the working
# directory in HKEY_CURRENT_USER\SOFTWARE\klemmora (read back with Wine's own
# "reg query"), fills it with its folders, the two sounds and the offline
# site, and a second run changes nothing. Runs inside the Wine prefix and X
# server that scripts/test-windows.sh sets up; prints "N passed, N failed".
# Usage: scripts/check-windows-setup.sh BUILD_FOLDER
set -uo pipefail
build=$1
src="$(cd "$(dirname "$0")/.." && pwd)"
passed=0 failed=0
check() {
    if eval "$2"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $1"; fi
}
reg_value() {
    wine reg query 'HKCU\SOFTWARE\klemmora' /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_SZ *//p"
}

check "the set-up program is a desktop program, not a console one" \
    "x86_64-w64-mingw32-objdump -p '$build/klemmora-setup.exe' | grep -c 'Subsystem.*Windows GUI' >/dev/null"
check "the set-up program ends well" "wine '$build/klemmora-setup.exe' /S >/dev/null"
wkdir=$(reg_value wkdir)
check "wkdir is in the user's key" "[ -n '$wkdir' ]"
unix=$(wine winepath -u "$wkdir" 2>/dev/null | tr -d '\r')
check "the working directory has its folders" "[ -d '$unix/dailytask' ] && [ -d '$unix/stats' ]"
check "the sounds are the shipped ones" \
    "cmp -s '$src/resources/sounds/ding.wav' '$unix/sound/ding.wav' && cmp -s '$src/resources/sounds/ringin.wav' '$unix/sound/ringin.wav'"
check "the offline site is there" "cmp -s '$src/site/index.html' '$unix/site/index.html'"
check "the website names the offline site" "[ \"\$(reg_value website)\" = 'file:///$(echo "$wkdir" | tr '\\\\' /)/site' ]"
echo "changed by the user" > "$unix/sound/ding.wav"
check "a second run ends well" "wine '$build/klemmora-setup.exe' /S >/dev/null"
check "a second run keeps the user's files" "grep -q 'changed by the user' '$unix/sound/ding.wav'"
check "a second run keeps wkdir" "[ \"\$(reg_value wkdir)\" = '$wkdir' ]"
echo "setup check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
