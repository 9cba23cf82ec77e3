#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Les développeurs de Concordix
# Installs what is missing, builds, and opens the window on a fresh copy of
# the demo directory. CONCORDIX_BUILD_DIR names another build folder than
# build/ (the test command builds in a fresh one).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="${CONCORDIX_BUILD_DIR:-$top/build}"

"$top/scripts/install-deps.sh"

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCONCORDIX_BUILD_TESTS=OFF -DCONCORDIX_BUILD_BENCH=OFF
cmake --build "$build" -j2 --target concordix

demo_source="$top/demo/annuaire-demo.ldif"
if [ -f "$demo_source" ]; then
  demo=$(mktemp -d /tmp/concordix-demo.XXXXXX)
  # The copy goes when the window closes, whatever way it ends.
  trap 'rm -rf "$demo"' EXIT
  cp "$demo_source" "$demo/"
  cp "$top"/demo/*.xml "$top"/demo/*.csv "$demo/" 2>/dev/null || true
  echo "Annuaire de démonstration : $demo/annuaire-demo.ldif"
  status=0
  "$build/src/concordix" "$demo/annuaire-demo.ldif" "$@" || status=$?
  exit "$status"
fi
exec "$build/src/concordix" "$@"
