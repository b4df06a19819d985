#!/usr/bin/env bash
# Installs everything Brevane needs to build, test and run on Debian 12.
# Idempotent: when every package is already present it only checks and returns.
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config
    # clang with libFuzzer and the sanitizers, for the state-reader fuzz target
    clang libclang-rt-14-dev
    # JUCE and the libraries its modules link against on Linux
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libgl-dev libjack-jackd2-dev
    libflac-dev libvorbis-dev libogg-dev
    # the offline renderer reads and writes audio files through libsndfile
    libsndfile1-dev
    # vectorised log10 and 10^x for the compressor
    libsleef-dev
    # tests and benchmarks; sox makes the material the factory presets are measured on
    libgtest-dev libbenchmark-dev sox
    # hosts and a display for the editor and the standalone
    lilv-utils liblilv-dev lv2-dev xvfb xauth x11-apps x11-utils openbox xdotool imagemagick
    # the fonts the artwork is drawn with
    fonts-dejavu-core
    # the artwork generator draws with cairo and writes its PNG files with libpng
    libcairo2-dev libpng-dev
    # the Debian package: CPack computes its dependencies with dpkg-shlibdeps; lintian and
    # desktop-file-validate check it
    dpkg-dev lintian desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
