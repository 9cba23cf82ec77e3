#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Les développeurs de Concordix
# Installs the Debian 12 packages that building, testing and running need,
# only those that are missing. Runs as root or through sudo.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # the program
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev libldap-dev
  # Kerberos (--mechanism gssapi) through libldap's SASL
  libsasl2-modules-gssapi-mit
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev libxml2-dev
  # the journal of directory writes
  nlohmann-json3-dev
  # the throwaway directory server of the tests, and an independent LDAP client
  samba samba-dsdb-modules samba-vfs-modules samba-ad-provision ldb-tools ldap-utils openssl
  # ntlm_auth, through which Wine's wldap32 binds with NEGOTIATE
  winbind
  # the Debian package and its checks
  dpkg-dev file lintian desktop-file-utils appstream man-db
  # looking at the window
  xvfb xauth x11-apps
  # a face with the widths of the one the window was laid out for
  fonts-liberation
)

# shellcheck source=scripts/common.sh
. "$(dirname "$0")/common.sh"
install_missing "${packages[@]}"
