# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Les développeurs de Concordix
# shellcheck shell=bash
# Sourced by test-all.sh: runs the stages of the test command, times each,
# adds up the test counts, and prints the summary line at the end.
#   run_stage NAME COMMAND [ARG...]   runs one stage; false when it failed
#   count_tests JUNIT_FILE            adds a ctest run's counts (--output-junit)
#   print_summary                     the failed checks, then the one French line;
#                                     false if anything failed
# The scripts of the stages append each failed check, one line each, to the
# file named by CONCORDIX_FAILURES: the end of a long log then says what failed.
# A stage runs as a condition, where bash ignores set -e: a stage made of
# several commands chains them with && (or is a script of its own).

stage_names=()
stage_seconds=()
failed_stages=()
tests_passed=0
tests_failed=0
tests_skipped=0
CONCORDIX_FAILURES=$(mktemp /tmp/concordix-failures.XXXXXX)
export CONCORDIX_FAILURES

run_stage() {
  local name=$1
  shift
  local started=$SECONDS
  local status=0
  echo "=== Étape : $name ==="
  "$@" || status=$?
  stage_names+=("$name")
  stage_seconds+=($((SECONDS - started)))
  if [ "$status" -ne 0 ]; then
    failed_stages+=("$name")
    echo "*** Étape en échec : $name ***" >&2
  fi
  return "$status"
}

# ctest's JUnit report holds, for the whole run, the tests, the failures and
# the skipped ones (GoogleTest's GTEST_SKIP included).
count_tests() {
  local counts
  counts=$(python3 - "$1" <<'PY'
import sys
import xml.etree.ElementTree as tree
suite = tree.parse(sys.argv[1]).getroot()
total, failed = int(suite.get("tests", 0)), int(suite.get("failures", 0))
skipped = int(suite.get("skipped", 0)) + int(suite.get("disabled", 0))
print(total - failed - skipped, failed, skipped)
for case in suite.iter("testcase"):
    if case.get("status") == "fail":
        print("test en échec :", case.get("name"))
PY
) || return 0 # no report: the stage's own failure says enough
  local passed failed skipped
  read -r passed failed skipped <<< "$(head -n 1 <<< "$counts")"
  tail -n +2 <<< "$counts" >> "$CONCORDIX_FAILURES"
  tests_passed=$((tests_passed + passed))
  tests_failed=$((tests_failed + failed))
  tests_skipped=$((tests_skipped + skipped))
}

# 75 -> "1 min 15 s", 42 -> "42 s"
duration() {
  local seconds=$1
  if [ "$seconds" -ge 60 ]; then
    printf '%d min %02d s' $((seconds / 60)) $((seconds % 60))
  else
    printf '%d s' "$seconds"
  fi
}

# "1 test réussi", "2 tests réussis"
counted() {
  local count=$1 singular=$2 plural=$3
  if [ "$count" -le 1 ]; then
    echo "$count $singular"
  else
    echo "$count $plural"
  fi
}

# "a, b, c"
joined() {
  local first=${1-}
  shift
  printf '%s' "$first"
  [ $# -eq 0 ] || printf ', %s' "$@"
}

print_summary() {
  local times=() total=0 i
  for i in "${!stage_names[@]}"; do
    times+=("${stage_names[$i]} $(duration "${stage_seconds[$i]}")")
    total=$((total + stage_seconds[i]))
  done
  if [ -s "$CONCORDIX_FAILURES" ]; then
    echo "Vérifications en échec :"
    sed 's/^/  /' "$CONCORDIX_FAILURES"
  fi
  rm -f "$CONCORDIX_FAILURES"
  local line
  line="Bilan : $(counted "$tests_passed" "test réussi" "tests réussis"), "
  line+="$(counted "$tests_failed" "en échec" "en échec"), "
  line+="$(counted "$tests_skipped" "ignoré" "ignorés") ; "
  line+="$(joined "${times[@]}"), total $(duration "$total")"
  if [ ${#failed_stages[@]} -gt 0 ]; then
    line+=" ; étapes en échec : $(joined "${failed_stages[@]}")"
  fi
  echo "$line"
  [ ${#failed_stages[@]} -eq 0 ] && [ "$tests_failed" -eq 0 ]
}
