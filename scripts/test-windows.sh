#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

# The Windows program under Wine: its unit tests; its lock beside the Linux
# program's (a test of the Linux build); the batch mode on the demo
# files and the test fixtures, byte for byte against the Linux program
# (reports, the directory after --apply and after --undo); the installer
# installed, run and removed; the directory backend against a Samba AD DC
# (scripts/test-windows-directory.sh). Usage: test-windows.sh [LINUX-PROGRAM]
# (by default the one scripts/test-all.sh builds).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
linux_program=$(realpath "${1:-$top/build-tests/src/concordix}")
build="${CONCORDIX_WINDOWS_BUILD:-$top/build-windows}"

# shellcheck source=scripts/common.sh
. "$top/scripts/common.sh"

"$top/scripts/build-windows.sh" --tests
stage "Construction Windows"

# A Wine of its own, kept running between the programs (each then starts in
# a fraction of a second), stopped and removed at the end.
WINEPREFIX=$(mktemp -d /tmp/concordix-wine.XXXXXX)
work=$(mktemp -d /tmp/concordix-windows.XXXXXX)
xvfb_pid=""
trap 'wineserver -k 2>/dev/null || true; [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null;
  rm -rf "$WINEPREFIX" "$work"' EXIT
# A screen of its own for the window's tests, whatever display the session
# has; there before Wine starts, whose desktop keeps the display it began with.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
DISPLAY=":$(cat "$work/display")"
export DISPLAY
start_wine
stage "Préfixe Wine"

# CONCORDIX_WINDOWS_JUNIT names a JUnit report of these tests, for test-all.sh's counts.
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300 \
  ${CONCORDIX_WINDOWS_JUNIT:+--output-junit "$CONCORDIX_WINDOWS_JUNIT"}
stage "Tests unitaires sous Wine"

# One lock for both programs on one file: the Linux test that runs the
# Windows one beside it, under this Wine. It skips itself without the Windows
# tests' folder: here it must have run, and passed.
lock_test="$(dirname "$linux_program")/../tests/ReplacedFileTest"
if CONCORDIX_WINDOWS_TESTS="$build/tests" "$lock_test" \
  --gtest_filter='ReplacedFileTest.OneLockBesideTheWindowsProgramUnderWine' \
  >"$work/lock.out" 2>&1 </dev/null &&
  grep -q '^\[       OK \] ReplacedFileTest.OneLockBesideTheWindowsProgramUnderWine' "$work/lock.out"; then
  echo "verrou commun : le programme Linux et le programme Windows se respectent"
else
  fail "verrou commun : le programme Linux et le programme Windows ne se respectent pas"
  cat "$work/lock.out" >&2
fi
stage "Verrou commun à Linux et à Windows"

# Another program saving the LDIF at a random moment of the Windows
# program's --apply: its save is kept, or came before the read and is
# included (CONCORDIX_OUTSIDE_WRITE_WINE_RUNS runs, 30 here).
batch_test="$(dirname "$linux_program")/../tests/BatchModeTest"
outside_test=BatchModeOutsideWriteTest.AnotherProgramSavingDuringApplyLosesNothingUnderWine
if CONCORDIX_WINDOWS_PROGRAM="$build/src/concordix.exe" \
  CONCORDIX_OUTSIDE_WRITE_WINE_RUNS="${CONCORDIX_OUTSIDE_WRITE_WINE_RUNS:-30}" \
  "$batch_test" --gtest_filter="$outside_test" >"$work/outside.out" 2>&1 </dev/null &&
  grep -q "^\[       OK \] $outside_test" "$work/outside.out"; then
  grep -E '^ +saved' "$work/outside.out"
else
  fail "écriture d'un autre programme pendant --apply sous Wine : perdue"
  cat "$work/outside.out" >&2
fi
stage "Écritures d'un autre programme sous Wine"

# Two copies of the same files, one for each program.
for side in linux windows; do
  mkdir -p "$work/$side"
  cp -r "$top/demo" "$work/$side/demo"
  cp -r "$top/tests/fixtures" "$work/$side/fixtures"
done
windows_program="$build/src/concordix.exe"

# The two runs of a check: same exit status, same standard output. Their
# standard error is left in $work/<side>.err.
compare_runs() {
  local name=$1 linux_exit=$2 windows_exit=$3
  if [ "$linux_exit" != "$windows_exit" ]; then
    fail "$name : code de sortie $linux_exit sous Linux, $windows_exit sous Windows"
    cat "$work/windows.err" >&2
  elif ! cmp -s "$work/linux.out" "$work/windows.out"; then
    fail "$name : les sorties diffèrent"
    diff "$work/linux.out" "$work/windows.out" | head -20 >&2 || true
  else
    echo "identique : $name"
  fi
}

# Runs both programs in their copies with the same arguments (written with
# backslashes for Windows).
run_both() {
  local name=$1 linux_exit=0 windows_exit=0
  shift
  local windows_arguments=("${@//\//\\}")
  (cd "$work/linux" && "$linux_program" "$@" >"$work/linux.out" 2>"$work/linux.err") ||
    linux_exit=$?
  (cd "$work/windows" &&
    wine "$windows_program" "${windows_arguments[@]}" >"$work/windows.out" 2>"$work/windows.err") ||
    windows_exit=$?
  compare_runs "$name" "$linux_exit" "$windows_exit"
}

same_file() {
  if cmp -s "$work/linux/$2" "$work/windows/$2"; then
    echo "identique : $1"
  else
    fail "$1 : $2 diffère"
    diff "$work/linux/$2" "$work/windows/$2" | head -20 >&2 || true
  fi
}

demo=demo/annuaire-demo.ldif
run_both "rapport, démo CSV" $demo --import demo/eleves.csv --report -
run_both "rapport, démo XML des personnels" $demo --import demo/sts_emp_0000000X_2026.xml --report -
run_both "rapport, démo XML des élèves" $demo --import demo/ElevesSansAdresses.xml --report -
run_both "rapport avec suggestions" $demo --import demo/eleves.csv --report - --suggest
run_both "rapport, prénom seul" $demo --import demo/eleves.csv --pair-first-given-name --report -
run_both "rapport, fixtures CSV" fixtures/batch/directory.ldif --import fixtures/batch/persons.csv \
  --encoding UTF-8 --report -
run_both "rapport, fixtures XML" fixtures/batch/directory.ldif \
  --import fixtures/batch/ElevesSansAdresses.xml --report -
run_both "rapport, comptes et XML des personnels" fixtures/accounts.ldif \
  --import fixtures/import/sts_emp_0000000A_2026.xml --report -
run_both "rapport, comptes et XML des élèves" fixtures/accounts.ldif \
  --import fixtures/import/ElevesSansAdresses.xml --report -
run_both "fichier introuvable" $demo --import demo/absent.csv --report -
run_both "rapport dans un fichier" $demo --import demo/eleves.csv --report rapport.csv
same_file "rapport dans un fichier" rapport.csv
run_both "rapport sur une entrée" $demo --import demo/eleves.csv --report demo/eleves.csv

# A journal named through a symbolic link is refused on both systems, before
# any write (Wine shows a Linux link as the file it leads to); a link to no
# file makes none.
for side in linux windows; do
  ln -s cible.jsonl "$work/$side/lien.jsonl"
done
run_both "journal par un lien symbolique" $demo --import demo/eleves.csv --report - --apply \
  --journal lien.jsonl
grep -q "^Le journal des modifications lien.jsonl ne peut pas être écrit" "$work/windows.err" ||
  fail "journal par un lien symbolique : pas de refus sous Windows"
same_file "annuaire après un journal refusé" $demo
[ ! -e "$work/windows/cible.jsonl" ] || fail "journal par un lien symbolique : cible.jsonl créé"

# Writing the directory, then undoing it: the LDIF the same at each step.
run_both "--apply" $demo --import demo/eleves.csv --report - --apply --journal journal.jsonl
same_file "annuaire après --apply" $demo
cp "$work/linux/$demo" "$work/applied.ldif" # what the window must write too
linux_run=$(sed -n 's/^Journal : //p' "$work/linux.err")
windows_run=$(sed -n 's/^Journal : //p' "$work/windows.err" | tr -d '\r')
# Each program undoes its own run, known by its own identifier.
undo_both() {
  local name=$1 linux_exit=0 windows_exit=0
  shift
  (cd "$work/linux" && "$linux_program" $demo --undo "$linux_run" --journal journal.jsonl "$@" \
    >"$work/linux.out" 2>"$work/linux.err") || linux_exit=$?
  (cd "$work/windows" && wine "$windows_program" 'demo\annuaire-demo.ldif' --undo "$windows_run" \
    --journal journal.jsonl "$@" >"$work/windows.out" 2>"$work/windows.err") || windows_exit=$?
  compare_runs "$name" "$linux_exit" "$windows_exit"
}
if [ -z "$linux_run" ] || [ -z "$windows_run" ]; then
  fail "--apply : pas d'identifiant de série dans le journal"
else
  undo_both "plan du retour en arrière" --report -
  undo_both "--undo --apply" --report - --apply
  same_file "annuaire après --undo --apply" $demo
  if ! cmp -s "$work/windows/$demo" "$top/$demo"; then
    fail "--undo --apply : l'annuaire n'est pas revenu à son contenu d'origine"
  fi
fi
stage "Mode lot sous Wine, comparé à Linux"

# In a console (a terminal of its own here, which shows it in UTF-8), at the
# code page of a French Windows and at UTF-8, the accents are the console's
# own characters, not their bytes.
for codepage in 850 65001; do
  (cd "$build/src" && script -qc "wine cmd /c 'chcp $codepage & concordix.exe --version'" \
    /dev/null </dev/null >"$work/console.txt" 2>&1) || true
  grep -aq "développeurs" "$work/console.txt" ||
    fail "console à la page de code $codepage : « développeurs » mal écrit"
done
stage "Console sous Wine"

# The window driven with real clicks and keys: the demo directory with the
# demo CSV opened at start, the encoding accepted, "Effectuer les changements
# dans le serveur", "Oui", the summary, "Quitter". The directory it leaves is
# the one the batch mode wrote.
wm_pid=""
openbox >/dev/null 2>&1 &
wm_pid=$!
window_of() { # the first window whose title matches, waited for (tenths of a second, 300 by default)
  local id=""
  for _ in $(seq "${2:-300}"); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && break
    sleep 0.1
  done
  echo "$id"
}
gone() { # whether no window whose title matches is shown, waited for up to 5 s
  for _ in $(seq 50); do
    [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)" ] && return 0
    sleep 0.1
  done
  return 1
}
answer() { # a key in the box whose title matches, again while the box stays (a key lost)
  local id
  id=$(window_of "$1")
  [ -n "$id" ] || return 1
  for _ in 1 2 3 4 5 6; do
    xdotool windowactivate --sync "$id" key "$2" 2>/dev/null || true
    gone "$1" && return 0
    id=$(window_of "$1" 10)
    [ -n "$id" ] || return 0
  done
  return 1
}
shown_windows() { # the titles on the screen, for a failure's message
  local id titles=()
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    titles+=("« $(xdotool getwindowname "$id" 2>/dev/null) »")
  done
  echo "fenêtres à l'écran : ${titles[*]:-aucune}"
}
# The middle of a control of the main window, from the window's layout table.
layout_tool="$(dirname "$linux_program")/../tests/support/PrintMainFormLayout"
control_point() { "$layout_tool" "$1"; }
# A click on the main window at a place of its 863 x 497 (96 dpi), repeated
# while what it should bring has not come: a click that lands while the window
# is still being placed or still importing is lost, and a click repeated
# behind a modal dialog does nothing.
click_until() {
  local x=$1 y=$2 done_check=$3
  for _ in 1 2 3 4 5 6; do
    xdotool mousemove --window "$main" "$x" "$y" click 1
    "$done_check" && return 0
  done
  return 1
}
confirmation_shown() { [ -n "$(window_of "^Confirmation$" 50)" ]; }
window_closed() {
  for _ in $(seq 50); do
    kill -0 "$window_pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}
mkdir -p "$work/window"
cp -r "$top/demo" "$work/window/demo"
(cd "$work/window" && wine "$windows_program" 'demo\annuaire-demo.ldif' --open 'demo\eleves.csv' \
  >"$work/window.out" 2>&1) &
window_pid=$!
if ! answer "Choix de l'encodage" Return; then
  fail "fenêtre : le choix de l'encodage n'est pas venu, ou n'a pas été fermé ; $(shown_windows)"
elif ! main=$(window_of "Correction des noms") || [ -z "$main" ]; then
  fail "fenêtre : pas de fenêtre principale ; $(shown_windows)"
elif ! click_until $(control_point Button1) confirmation_shown; then
  fail "fenêtre : pas de confirmation après « Effectuer les changements » ; $(shown_windows)"
elif ! answer "^Confirmation$" Return || ! answer "^Concordix$" Return; then
  fail "fenêtre : la confirmation ou le bilan n'a pas été fermé ; $(shown_windows)"
elif ! click_until $(control_point Button2) window_closed; then
  fail "fenêtre : toujours ouverte après « Quitter » ; $(shown_windows)"
elif cmp -s "$work/applied.ldif" "$work/window/$demo"; then
  echo "identique : annuaire écrit par la fenêtre et par le mode lot"
else
  fail "fenêtre : l'annuaire écrit diffère de celui du mode lot"
  diff "$work/applied.ldif" "$work/window/$demo" | head -20 >&2 || true
fi
if kill -0 "$window_pid" 2>/dev/null; then
  kill "$window_pid" 2>/dev/null || true
  cat "$work/window.out" >&2
fi
kill "$wm_pid" 2>/dev/null || true
stage "Fenêtre sous Wine, à la souris et au clavier"

# The installer: installed for the machine, run from Program Files, removed.
msi=$(ls "$build"/Concordix-*-x64.msi)
installed="$WINEPREFIX/drive_c/Program Files/Concordix/concordix.exe"
# For every user (ALLUSERS=1); Wine's installer puts shortcuts in the
# installing user's Start menu even so: either place is accepted here.
menu_entries=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Concordix.lnk"
  "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Concordix.lnk")
menu_entry_exists() {
  [ -f "${menu_entries[0]}" ] || [ -f "${menu_entries[1]}" ]
}
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
wine msiexec /i "$msi" /qn || fail "installateur : msiexec /i a échoué (code $?)"
[ -f "$installed" ] || fail "installateur : $installed absent"
menu_entry_exists || fail "installateur : pas d'entrée dans le menu Démarrer"
wine reg query "$uninstall_key" /s 2>/dev/null | grep -q "Concordix" ||
  fail "installateur : pas d'entrée de désinstallation"
machine_path() {
  wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v PATH \
    2>/dev/null | tr -d '\r'
}
machine_path | grep -qF 'C:\Program Files\Concordix' ||
  fail "installateur : le dossier d'installation n'est pas dans le PATH de la machine"
windows_program='C:\Program Files\Concordix\concordix.exe'
run_both "programme installé" $demo --import demo/eleves.csv --report -
# The Start entry runs it without arguments: on a machine outside a domain,
# as this Wine is, "Connexion à l'annuaire" asks where the directory is, and
# "Annuler" (Escape) ends the program.
openbox >/dev/null 2>&1 &
wm_pid=$!
(wine "$windows_program" >"$work/start.out" 2>&1) &
start_pid=$!
# Waited for longer: a domain that Wine would name is tried first.
if [ -z "$(window_of "^Connexion à l'annuaire$" 900)" ] ||
  ! answer "^Connexion à l'annuaire$" Escape; then
  fail "programme installé : pas de « Connexion à l'annuaire » lancé sans annuaire ; $(shown_windows)"
  kill "$start_pid" 2>/dev/null || true
fi
wait "$start_pid" || fail "programme installé : code de sortie $? après « Annuler »"
kill "$wm_pid" 2>/dev/null || true
# Its Windows process may outlive Wine's launcher a moment: the removal
# below would find its file in use.
for _ in $(seq 100); do
  pgrep -f 'concordix\.exe' >/dev/null || break
  sleep 0.1
done
wine msiexec /x "$msi" /qn || fail "désinstallation : msiexec /x a échoué (code $?)"
[ ! -e "$installed" ] || fail "désinstallation : $installed reste"
! machine_path | grep -qF 'C:\Program Files\Concordix' ||
  fail "désinstallation : le dossier d'installation reste dans le PATH de la machine"
! menu_entry_exists || fail "désinstallation : l'entrée du menu Démarrer reste"
stage "Installateur sous Wine"

# The directory through wldap32, beside a throwaway Samba AD DC of its own
# (its namespaces need root).
if [ "$(id -u)" -eq 0 ]; then
  "$top/scripts/with-samba-dc.sh" "$top/scripts/test-windows-directory.sh" "$linux_program" \
    "$build" || fail "annuaire sous Wine"
else
  echo "Annuaire sous Wine : sauté (le contrôleur de domaine demande root)"
fi
stage "Annuaire sous Wine"

if [ "$failures" -ne 0 ]; then
  echo "*** $failures vérification(s) Windows en échec ***" >&2
  exit 1
fi
echo "Windows sous Wine : tout est identique à Linux."
