#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of Klemmora (build-package/klemmora_<version>_<arch>.deb),
# installing what the build needs first. Install it with
#   sudo apt-get install ./build-package/klemmora_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ensure_packages "${PROGRAM_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
rm -f build-package/klemmora_*.deb
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DKLEMMORA_TESTS=OFF -DKLEMMORA_BENCH=OFF >/dev/null
cmake --build build-package -j"$(nproc)"
(cd build-package && cpack -G DEB)
ls -1 "$PWD"/build-package/klemmora_*.deb
