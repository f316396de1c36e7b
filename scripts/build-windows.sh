#!/usr/bin/env bash
# Cross-builds Klemmora for 64-bit Windows with MinGW-w64 and packs
# klemmora.exe and klemmora-setup.exe into build-win/Klemmora-<version>-win64.zip,
# which a Windows user unpacks and runs (klemmora-setup.exe first, or let the
# program's first start prepare the working directory).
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
cmake --build "$build" -j"$(nproc)" --target klemmora klemmora-setup
version=$(sed -n 's/^project(Klemmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
stage="$build/zip/Klemmora"
rm -rf "$build/zip" && mkdir -p "$stage"
cp "$build/klemmora.exe" "$build/klemmora-setup.exe" "$stage/"
x86_64-w64-mingw32-strip "$stage"/*.exe
cp README.md "$stage/README.txt"
zipfile="$PWD/$build/Klemmora-$version-win64.zip"
rm -f "$zipfile"
(cd "$build/zip" && zip -qr "$zipfile" Klemmora)
echo "$zipfile"
