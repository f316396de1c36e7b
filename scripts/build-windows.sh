#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds Klemmora for 64-bit Windows with MinGW-w64 and packs
# klemmora.exe, klemmora-setup.exe, the fonts and the licences into
# build-win/Klemmora-<version>-win64.zip, which a Windows user unpacks and
# runs (klemmora-setup.exe first, or let the program's first start prepare
# the working directory), and into the per-user installer
# build-win/Klemmora-<version>-setup.exe (NSIS, dist/windows/klemmora.nsi).
# Usage: scripts/build-windows.sh [build folder]   (default build-win)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ensure_packages cmake ninja-build "${WINDOWS_PACKAGES[@]}"
build=${1:-build-win}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DKLEMMORA_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target klemmora klemmora-setup klemmora_fonts
version=$(sed -n 's/^project(Klemmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
stage="$build/zip/Klemmora"
rm -rf "$build/zip" && mkdir -p "$stage/fonts"
cp "$build/klemmora.exe" "$build/klemmora-setup.exe" "$build/klemmora.ico" "$stage/"
x86_64-w64-mingw32-strip "$stage"/*.exe
# The faces and their licences, as the build put them beside the program.
cp "$build"/fonts/* "$stage/fonts/"
# Text files for Windows users, with Windows line ends. The project's
# licence; until the repository carries it, the same text from Debian.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }
licence=LICENSE
[ -f "$licence" ] || licence=/usr/share/common-licenses/GPL-3
crlf "$licence" "$stage/LICENSE.txt"
crlf dist/windows/README-Windows.txt "$stage/README-Windows.txt"
zipfile="$PWD/$build/Klemmora-$version-win64.zip"
rm -f "$zipfile"
(cd "$build/zip" && zip -qr "$zipfile" Klemmora)
echo "$zipfile"
# The installer, from the same files.
installer="$PWD/$build/Klemmora-$version-setup.exe"
makensis -V2 -DVERSION="$version" -DSTAGE="$PWD/$stage" -DOUTFILE="$installer" dist/windows/klemmora.nsi >/dev/null
echo "$installer"
