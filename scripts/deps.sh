# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages a build needs when they are missing.
# Sourced by run.sh and test.sh; usage: ensure_packages NAME...
ensure_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The fonts the sheet asks for; the Debian package depends on exactly these
# (cmake/install.cmake reads this line).
FONT_PACKAGES=(fonts-liberation2 fonts-breip)
# What the program needs to build and run.
PROGRAM_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-multimedia-dev libqt6multimedia6 qt6-qpa-plugins libgl-dev libxcb1-dev libxcb-shape0-dev libfontconfig-dev
    "${FONT_PACKAGES[@]}"
)
# What the tests and tools need on top (the validators check the desktop
# entry and the AppStream metadata; a session bus carries the notification
# tests, and a virtual X server the test of a countdown on a real X server;
# the layouts, setxkbmap, the compose tables and xdotool the typing tests;
# xrandr the monitors of the test on two screens;
# a window manager and a panel with a tray the tests of the program on a
# desktop, xprop and xwininfo the panel's work area).
TEST_PACKAGES=(googletest libgtest-dev clang libclang-rt-14-dev desktop-file-utils appstream dbus-daemon xvfb xauth
    x11-xkb-utils xkb-data libx11-data xdotool x11-xserver-utils openbox tint2 x11-utils)
# What scripts/lint.sh needs on top (the style and the fault checks).
LINT_PACKAGES=(clang-format clang-tidy)
# What building the Debian package needs on top (dpkg-shlibdeps, and file,
# with which CPack finds the binaries).
PACKAGE_PACKAGES=(dpkg-dev file)
# What the screenshots need (a window manager, a tray host and a
# notification daemon to look at the program as on a desktop).
SHOT_PACKAGES=(xvfb xauth imagemagick xdotool openbox tint2 dunst)
# What the Windows build needs on top: the MinGW-w64 cross compiler (posix
# threads, so std::thread works), GoogleTest's source to build with it,
# Wine and a virtual X server to run the cross-built suite, zip for the
# archive a Windows user unpacks and NSIS for the installer; ImageMagick makes
# the bitmap resources, xdotool and openbox drive the end-to-end check (tint2
# as the tray's host); the fonts travel with the program.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix googletest wine wine64 xvfb xauth zip nsis imagemagick xdotool openbox
    tint2 x11-utils "${FONT_PACKAGES[@]}")
# What bench/run.sh needs on top: a session bus for the notification daemon,
# and xprop to see the window manager it starts for its second CPU figure.
BENCH_PACKAGES=(dbus-daemon x11-utils)
