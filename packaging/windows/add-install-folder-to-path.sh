#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

# Puts the install folder at the end of the machine's PATH in a built MSI, so
# that "concordix" runs in any prompt, and takes it out at uninstall. wixl
# knows no <Environment>: the Environment table and the two actions that
# write and remove it are added with msitools.
# Usage: add-install-folder-to-path.sh FILE.msi COMPONENT
set -eu
msi=$(realpath "$1")
component=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# "=" sets it at install, "-" removes it at uninstall, "*" the machine's own;
# "[~];" keeps what PATH held before.
printf 'Environment\tName\tValue\tComponent_\r\ns72\tl255\tL255\ts72\r\nEnvironment\tEnvironment\r\n' \
  >Environment.idt
printf 'PathConcordix\t=-*PATH\t[~];[INSTALLDIR]\t%s\r\n' "$component" >>Environment.idt
# msibuild replaces a table whole: the sequence is exported, completed, put back.
msiinfo export "$msi" InstallExecuteSequence >InstallExecuteSequence.idt
grep -q "WriteEnvironmentStrings" InstallExecuteSequence.idt ||
  printf 'RemoveEnvironmentStrings\t\t3300\r\nWriteEnvironmentStrings\t\t5200\r\n' \
    >>InstallExecuteSequence.idt
msibuild "$msi" -i Environment.idt
msibuild "$msi" -i InstallExecuteSequence.idt
