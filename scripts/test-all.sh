#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, starts the throwaway directory server, runs
# every test, and stops the server whatever happened.
set -euo pipefail

# The throwaway directory server needs root: a user goes through sudo, root
# (with or without sudo on the machine) runs on.
if [ "$(id -u)" -ne 0 ]; then
  exec sudo -- "$0" "$@"
fi

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-tests"

"$top/scripts/install-deps.sh"

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCONCORDIX_SANITIZE=ON
cmake --build "$build" -j2

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp"
export QT_QPA_PLATFORM=offscreen

# The directory tests need a Samba AD DC; it is started here and stopped on exit.
if [ -x "$top/scripts/samba-dc.sh" ]; then
  dc_dir=$(mktemp -d /tmp/concordix-dc.XXXXXX)
  trap '"$top/scripts/samba-dc.sh" stop "$dc_dir" || true; rm -rf "$dc_dir"' EXIT
  if "$top/scripts/samba-dc.sh" start "$dc_dir"; then
    export CONCORDIX_TEST_DC="$dc_dir"
  else
    echo "*** Le contrôleur de domaine Samba n'a pas pu démarrer : tests d'annuaire ignorés ***"
    if [ "${CI:-}" = "true" ]; then
      exit 1
    fi
  fi
fi

ctest --test-dir "$build" --output-on-failure -j2 --timeout 300

# The Windows program, cross-built and tested under Wine against this build's.
"$top/scripts/test-windows.sh" "$build/src/concordix"

# The Debian package: built, checked, installed into a temporary root and run from there.
"$top/scripts/check-package.sh"
