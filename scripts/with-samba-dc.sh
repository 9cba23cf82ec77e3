#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Les développeurs de Concordix
# Runs COMMAND beside a throwaway Samba AD DC (scripts/samba-dc.sh), both in a
# network namespace of their own whose only interface is its loopback: the DC
# listens there on 127.0.0.1, where no other directory server and no other
# run of this script can be. COMMAND finds the DC's folder in
# CONCORDIX_TEST_DC. Needs root.
#   with-samba-dc.sh COMMAND [ARG...]   exits with COMMAND's status
# The benchmark against the DC, for instance:
#   scripts/with-samba-dc.sh build-release/bench/AccountsBench
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)

if [ $# -eq 0 ]; then
  echo "usage : $0 COMMANDE [ARGUMENT...]" >&2
  exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "with-samba-dc.sh : les espaces de noms et le contrôleur de domaine demandent root" >&2
  exit 1
fi

if [ "$1" != --inside ]; then
  # The DC's folder is made and removed out here, so that it goes even when
  # the namespace is killed. A PID namespace too, ended with this script
  # (--kill-child): whatever happens, no DC outlives the run.
  dc_dir=$(mktemp -d /tmp/concordix-dc.XXXXXX)
  trap 'rm -rf "$dc_dir"' EXIT
  unshare --net --pid --fork --kill-child --mount-proc "$0" --inside "$dc_dir" "$@"
  exit 0
fi

# Inside the namespaces.
dc_dir=$2
shift 2
ip link set lo up
trap '"$top/scripts/samba-dc.sh" stop "$dc_dir"' EXIT
if ! "$top/scripts/samba-dc.sh" start "$dc_dir"; then
  echo "*** Le contrôleur de domaine Samba n'a pas pu démarrer ***" >&2
  exit 1
fi
CONCORDIX_TEST_DC=$dc_dir "$@"
