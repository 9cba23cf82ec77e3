#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

# Builds the Windows program on Debian 12, installing what is missing:
# build-windows/src/concordix.exe (one file, nothing else to install) and
# build-windows/Concordix-<version>-x64.msi. With --tests, also the unit tests
# that scripts/test-windows.sh runs under Wine.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="${CONCORDIX_WINDOWS_BUILD:-$top/build-windows}"

packages=(
  cmake ninja-build python3
  # the cross compiler (POSIX threads: std::thread), Windows' headers and libraries
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  # the journal's JSON library (headers only), GoogleTest's sources
  nlohmann-json3-dev googletest
  # the installer (msitools puts the install folder on the PATH), and Wine
  # to run the tests, with a screen, a window manager and the clicks and keys
  # for the window
  wixl msitools wine wine64 xvfb openbox xdotool
)
# shellcheck source=scripts/common.sh
. "$top/scripts/common.sh"
install_missing "${packages[@]}"

targets=(--target concordix msi)
if [ "${1:-}" = "--tests" ]; then
  targets=()
fi
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake"
cmake --build "$build" -j2 "${targets[@]}"

echo "Programme : $build/src/concordix.exe"
echo "Installateur : $(ls "$build"/Concordix-*-x64.msi)"
