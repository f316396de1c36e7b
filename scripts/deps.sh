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

# What the program needs to build and run.
PROGRAM_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-multimedia-dev libqt6multimedia6 qt6-qpa-plugins libgl-dev
    fonts-liberation2 fonts-breip
)
# What the tests and tools need on top.
TEST_PACKAGES=(googletest libgtest-dev clang libclang-rt-14-dev dbus-daemon)
# What the screenshots need.
SHOT_PACKAGES=(xvfb xauth imagemagick xdotool tint2 dunst)
