#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Les développeurs de Concordix
# Starts the program under Xvfb and saves a screenshot of the screen.
# Usage: scripts/screenshot.sh OUTPUT.png [concordix arguments...]
# CONCORDIX_SCREENSHOT_DELAY (seconds, default 3) is the wait before the shot.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
output=$1
shift
binary=${CONCORDIX_BINARY:-$top/build/src/concordix}
display=:${CONCORDIX_DISPLAY:-77}

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp &
xvfb=$!
trap 'kill "$binary_pid" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display "$binary" "$@" &
binary_pid=$!
sleep "${CONCORDIX_SCREENSHOT_DELAY:-3}"
if command -v import >/dev/null; then
  DISPLAY=$display import -window root "$output"
else
  DISPLAY=$display xwd -root -silent | convert xwd:- "$output"
fi
echo "$output"
