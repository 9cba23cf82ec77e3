# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Les développeurs de Concordix
# shellcheck shell=bash
# Sourced by the scripts that install packages or run the tests under Wine:
#   install_missing PACKAGE...   installs those not yet installed (root or sudo)
#   fail MESSAGE                 one failed check: said, counted in $failures and
#                                added to $CONCORDIX_FAILURES (see stages.sh)
#   stage NAME                   the time since the last stage, with its name
#   start_wine                   a Wine of its own in $WINEPREFIX (made by the
#                                caller), its server kept running between programs

install_missing() {
  local package missing=() sudo=""
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "Paquets manquants : ${missing[*]}" >&2
      echo "Leur installation demande root, et sudo n'est pas sur ce poste : en root, lancez" >&2
      echo "  apt-get install ${missing[*]}" >&2
      echo "puis relancez cette commande." >&2
      return 1
    fi
    sudo="sudo"
  fi
  echo "Installation de : ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

failures=0
fail() {
  echo "*** ÉCHEC : $*" >&2
  [ -z "${CONCORDIX_FAILURES-}" ] || echo "$*" >>"$CONCORDIX_FAILURES"
  failures=$((failures + 1))
}

stage_start=$(date +%s)
stage() {
  local now
  now=$(date +%s)
  echo "=== $1 ($((now - stage_start)) s) ==="
  stage_start=$now
}

# No Mono or Gecko to install, and no menu entries or icons written into this
# machine's own desktop by Wine's menu builder.
start_wine() {
  export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  wineserver -p
  wineboot -i >/dev/null 2>&1
}
