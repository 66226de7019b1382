#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test pelto.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config libssl-dev
    qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools libqt5svg5-dev
    qtmultimedia5-dev libqt5multimedia5-plugins
    # The local API server keeps its sessions in SQLite.
    libqt5sql5-sqlite
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
    # Makes the project's own test and sample media at build time.
    ffmpeg
    qtwebengine5-dev libqt5webchannel5-dev
    libpaho-mqtt-dev mosquitto mosquitto-clients
    # Our broker plugin (tools/brokerplugin): the broker's plugin headers.
    mosquitto-dev libmosquitto-dev
    zlib1g-dev libminizip-dev libzzip-dev libyuv-dev libpoppler-qt5-dev libxcb1-dev
    # The remembered login digest goes to the desktop's secret store; the keyring daemon serves its test.
    libsecret-1-dev gnome-keyring dbus
    # Live media: capture, VP8/Opus, WebRTC (webrtcbin, DTLS-SRTP, ICE) and the media server.
    gstreamer1.0-plugins-bad gstreamer1.0-nice gstreamer1.0-tools libnice-dev
    libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev
    janus iproute2 util-linux
    xvfb xauth libgl1-mesa-dri fonts-dejavu-core
    # The class video tests stack their windows under a real window manager and click as a person does.
    openbox xdotool
    # The microphone check's test runs a sound server of its own.
    pulseaudio
    # Chinese texts of the forms and the string table; first family of the style sheets.
    fonts-wqy-microhei
    openssl
    # scripts/make-package.sh zips a build into a version package.
    zip
    # The sanitizer build and the fuzz targets (scripts/sanitize.sh): clang with its sanitizer and
    # libFuzzer runtimes.
    clang libclang-rt-14-dev
    # The formatting check (tests/style): clang-format of the same release as the compiler.
    clang-format-14
    # Links the many test programs several times faster than the default linker.
    lld
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

# One query for all (a run starts with this check, so it stays quick); a package unknown to dpkg is missing.
declare -A installed=()
while read -r name status; do
    if [ "$status" = "install ok installed" ]; then
        installed[${name%%:*}]=1
    fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
