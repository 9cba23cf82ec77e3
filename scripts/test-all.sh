#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Les développeurs de Concordix
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test, then builds and checks the
# Debian package. The directory tests run beside a throwaway Samba AD DC in
# namespaces of their own (scripts/with-samba-dc.sh), so that no other server
# and no second run of this script on the machine can take its address. Ends
# with one line: the test counts and the time of each stage.
set -euo pipefail

# The namespaces and the throwaway directory server need root: a user goes
# through sudo, root (with or without sudo on the machine) runs on.
if [ "$(id -u)" -ne 0 ]; then
  exec sudo -- "$0" "$@"
fi

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-tests"
# shellcheck source=scripts/stages.sh
. "$top/scripts/stages.sh"

# The tests that talk to the DC: the LDAP backend's suite (DirectoryTest,
# run over wldap32 under Wine too by scripts/test-windows-directory.sh), what
# only libldap does, and the batch mode against the DC. Named one by one: a
# window suite over a small LDIF directory is no test of the DC.
dc_tests='^(Libldap|BatchMode)?DirectoryTest\.'

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp"
export QT_QPA_PLATFORM=offscreen

reports=$(mktemp -d /tmp/concordix-reports.XXXXXX)
trap 'rm -rf "$reports"' EXIT

build_stage() {
  "$top/scripts/install-deps.sh" &&
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCONCORDIX_SANITIZE=ON &&
    cmake --build "$build" -j2
}

# Runs a ctest command, its tests' counts kept for the summary.
run_ctest() {
  local report=$1 status=0
  shift
  "$@" --output-on-failure -j2 --timeout 300 --output-junit "$report" || status=$?
  count_tests "$report"
  return "$status"
}

tests_stage() {
  run_ctest "$reports/tests.xml" ctest --test-dir "$build" -E "$dc_tests"
}

# The Windows program, cross-built and tested under Wine against this build's.
windows_stage() {
  local status=0
  CONCORDIX_WINDOWS_JUNIT="$reports/windows.xml" \
    "$top/scripts/test-windows.sh" "$build/src/concordix" || status=$?
  count_tests "$reports/windows.xml"
  return "$status"
}

# The README's first command, in a build folder of its own as on a fresh
# clone: the window opens on the demo directory, offscreen, and closes itself
# once shown.
open_window_stage() {
  local fresh status=0
  fresh=$(mktemp -d /tmp/concordix-open-window.XXXXXX)
  CONCORDIX_BUILD_DIR="$fresh" CONCORDIX_CLOSE_WHEN_SHOWN=1 "$top/scripts/open-window.sh" ||
    status=$?
  rm -rf "$fresh"
  return "$status"
}

dc_tests_stage() {
  run_ctest "$reports/dc.xml" "$top/scripts/with-samba-dc.sh" ctest --test-dir "$build" -R "$dc_tests"
}

# One line a stage: run_stage NAME COMMAND (a stage that runs ctest goes
# through run_ctest, for the counts). Without a build there is nothing to
# test; after any other failed stage the rest still run, so that one run says
# all that is wrong.
if run_stage compilation build_stage; then
  run_stage tests tests_stage || true
  run_stage "tests d'annuaire" dc_tests_stage || true
  run_stage windows windows_stage || true
  run_stage "fenêtre de démonstration" open_window_stage || true
  # The Debian package: built, checked, installed into a temporary root and run from there.
  run_stage paquet "$top/scripts/check-package.sh" || true
fi
print_summary
