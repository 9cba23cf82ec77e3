#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

# The Windows program's directory backend (wldap32) under Wine, beside the
# throwaway Samba AD DC: the LDAP backend's suite (the one Linux runs over
# libldap) and wldap32's own tests, then the batch mode and the Linux program
# on the same accounts, each run read back with ldapsearch: the same writes,
# and --undo giving the accounts back exactly. Runs inside
# scripts/with-samba-dc.sh (scripts/test-windows.sh calls it so).
# Usage: test-windows-directory.sh LINUX-PROGRAM WINDOWS-BUILD
set -euo pipefail

linux_program=$1
build=$2
# shellcheck source=scripts/common.sh
. "$(dirname "$0")/common.sh"
if [ -z "${CONCORDIX_TEST_DC:-}" ]; then
  echo "test-windows-directory.sh : à lancer par scripts/with-samba-dc.sh" >&2
  exit 2
fi
# shellcheck source=/dev/null
. "$CONCORDIX_TEST_DC/dc.env"
command -v ntlm_auth >/dev/null || {
  echo "test-windows-directory.sh : ntlm_auth (paquet winbind) manque à NEGOTIATE sous Wine" >&2
  exit 1
}

# A Wine of its own, in this network namespace.
WINEPREFIX=$(mktemp -d /tmp/concordix-wine-dc.XXXXXX)
work=$(mktemp -d /tmp/concordix-windows-dc.XXXXXX)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$work"' EXIT
start_wine

# A test program of the directory under Wine: it passes, having run its
# tests, none of them skipped (all are when the DC's folder is not seen).
directory_tests() {
  local log="$work/$1.log"
  if ! wine "$build/tests/$1.exe" >"$log" 2>&1; then
    cat "$log" >&2
    fail "$1 sous Wine"
  elif grep -qE '^\[  SKIPPED \]' "$log" || ! grep -qE '^\[  PASSED  \] [1-9]' "$log"; then
    cat "$log" >&2
    fail "$1 sous Wine : tests sautés, ou aucun"
  else
    echo "$1 : $(grep -E '^\[  PASSED  \]' "$log")"
  fi
}
# The LDAP backend's suite, the one libldap passes on Linux, then what only
# wldap32 does.
directory_tests DirectoryTest
directory_tests LdapAccountDatabaseWindowsTest

# Windows' view of a path of this machine.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# Twenty KOVA accounts the tests above leave alone (kova100 to kova119),
# each with a new spelling of its given names: accented.
{
  printf 'NOM;PRENOM;Pr\xe9nom 2;NE(E) LE;DIV.\r\n'
  for i in $(seq 100 119); do
    day=$(printf '%02d' $((i % 28 + 1)))
    if [ $((i % 2)) -eq 0 ]; then given='Pr\xe9nom;Second'; else given='Prenom;S\xe9cond'; fi
    printf "NOM%s;$given;%s/01/2001;6A\r\n" "$i" "$day"
  done
} >"$work/personnes.csv"

# The twenty accounts as the directory holds them, one line each, in order,
# their attributes too (a value deleted and added again comes last).
snapshot() {
  ldapsearch -H "$LDAPI_URI" -x -LLL -o ldif-wrap=no -b "$BASE_DN" \
    '(&(objectClass=user)(|(sAMAccountName=kova10*)(sAMAccountName=kova11*)))' sAMAccountName displayName comment |
    python3 -c '
import sys
entries = [e.split("\n") for e in sys.stdin.read().split("\n\n") if e.startswith("dn: ")]
print("\n".join(sorted(" | ".join(sorted(l for l in e if l)) for e in entries)))' 
}
snapshot >"$work/origine.ldif"
[ "$(wc -l <"$work/origine.ldif")" -eq 20 ] || fail "les comptes kova100 à kova119 manquent"

windows_program="$build/src/concordix.exe"
linux_connection=(ldap://127.0.0.1 --bind-dn "$ADMIN_DN" --password-file "$PASSWORD_FILE"
  --ca-file "$CA_FILE")
# The Windows program binds with NEGOTIATE, signed and sealed (Wine's TLS
# fails on answers longer than one read brings: a page of accounts).
windows_connection=(ldap://127.0.0.1 --bind-dn 'KOVATEST\Administrator' --password-file
  "$(winpath "$PASSWORD_FILE")")
# run SIDE NAME ARGUMENT...: one program, in $work, its output in
# $work/NAME.out and .err, its exit status in $work/NAME.status.
run() {
  local side=$1 name=$2 status=0
  shift 2
  if [ "$side" = linux ]; then
    (cd "$work" && "$linux_program" "${linux_connection[@]}" "$@") \
      >"$work/$name.out" 2>"$work/$name.err" || status=$?
  else
    (cd "$work" && wine "$windows_program" "${windows_connection[@]}" "$@") \
      >"$work/$name.out" 2>"$work/$name.err" || status=$?
  fi
  echo "$status" >"$work/$name.status"
}
same() {
  if cmp -s "$work/$2" "$work/$3"; then
    echo "identique : $1"
  else
    fail "$1 : $2 et $3 diffèrent"
    diff "$work/$2" "$work/$3" | head -20 >&2 || true
  fi
}
run_id() { sed -n 's/^Journal : //p' "$work/$1.err" | tr -d '\r'; }

# The accounts read, and the plan: the same from both programs.
run linux plan-linux --import personnes.csv --report -
run windows plan-windows --import personnes.csv --report -
same "plan des modifications" plan-linux.out plan-windows.out
same "code de sortie du plan" plan-linux.status plan-windows.status
grep -q kova100 "$work/plan-windows.out" || fail "le plan de Windows ne cite pas kova100"

# Windows writes, then undoes; Linux does the same from the same start.
run windows apply-windows --import personnes.csv --report - --apply --journal journal-windows.jsonl
snapshot >"$work/apres-windows.ldif"
if cmp -s "$work/origine.ldif" "$work/apres-windows.ldif"; then
  fail "--apply sous Windows n'a rien écrit"
  cat "$work/apply-windows.out" "$work/apply-windows.err" >&2
fi
run windows undo-windows --undo "$(run_id apply-windows)" --journal journal-windows.jsonl \
  --report - --apply
snapshot >"$work/defait-windows.ldif"
same "--undo sous Windows rend les comptes d'origine" origine.ldif defait-windows.ldif

run linux apply-linux --import personnes.csv --report - --apply --journal journal-linux.jsonl
snapshot >"$work/apres-linux.ldif"
same "comptes après --apply (Linux, Windows)" apres-linux.ldif apres-windows.ldif
same "rapport de --apply" apply-linux.out apply-windows.out
run linux undo-linux --undo "$(run_id apply-linux)" --journal journal-linux.jsonl --report - \
  --apply
snapshot >"$work/defait-linux.ldif"
same "--undo sous Linux rend les comptes d'origine" origine.ldif defait-linux.ldif
same "rapport de --undo" undo-linux.out undo-windows.out

# ldapi:// exists only on Linux, and the Windows program says so.
status=0
wine "$windows_program" 'ldapi://%2Ftmp%2Fsocket' --import "$(winpath "$work/personnes.csv")" \
  --report - >"$work/ldapi.out" 2>"$work/ldapi.err" || status=$?
if [ "$status" -eq 0 ] || ! grep -q "Linux" "$work/ldapi.err"; then
  fail "ldapi:// sous Windows : pas de refus qui nomme Linux"
  cat "$work/ldapi.err" >&2
else
  echo "refusé : ldapi:// sous Windows"
fi

if [ "$failures" -ne 0 ]; then
  echo "*** $failures vérification(s) d'annuaire sous Windows en échec ***" >&2
  exit 1
fi
echo "Annuaire sous Wine : tout est identique à Linux."
