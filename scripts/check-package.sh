#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Les développeurs de Concordix
# Builds the Debian package (hardened Release build, no tests) and checks it:
# desktop entry, AppStream metadata and lintian on what it holds, then
# installs it into a temporary root with dpkg -x and runs it from there (the
# help, the batch mode on the demo directory, the manual page). Needs no root.
# The package is left in build-package/.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-package"
id=org.concordix.Concordix

fail() {
  echo "*** Paquet : $* ***" >&2
  [ -z "${CONCORDIX_FAILURES-}" ] || echo "paquet : $*" >>"$CONCORDIX_FAILURES"
  exit 1
}

"$top/scripts/install-deps.sh"

# The flags Debian builds its own packages with (fortify, stack protector,
# read-only relocations, immediate binding).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCONCORDIX_BUILD_TESTS=OFF -DCONCORDIX_BUILD_BENCH=OFF > /dev/null
cmake --build "$build" -j2
rm -f "$build"/concordix_*.deb
(cd "$build" && cpack -G DEB > /dev/null)
debs=("$build"/concordix_*.deb)
[ -f "${debs[0]}" ] || fail "aucun .deb produit"
deb=${debs[0]}
echo "Paquet : $deb"

work=$(mktemp -d /tmp/concordix-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
root="$work/root"
dpkg -x "$deb" "$root"

# The files a desktop finds the program by, as installed.
desktop-file-validate "$root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"
for icon in scalable/apps/$id.svg 48x48/apps/$id.png 256x256/apps/$id.png; do
  [ -f "$root/usr/share/icons/hicolor/$icon" ] || fail "icône absente : $icon"
done

[ -x "$root/usr/libexec/concordix/concordix-window" ] || fail "fenêtre absente : /usr/libexec/concordix/concordix-window"

# lintian: an error fails the run; warnings are listed. As root, lintian
# says it would rather not be: that notice is not about the package.
lintian --fail-on error --allow-root "$deb"

# The installed program: its help, then the batch mode on a copy of the demo.
bin="$root/usr/bin/concordix"
# (Read whole before matching: grep -q would close the pipe early, and the
# program's next write would die of SIGPIPE under pipefail.)
help=$("$bin" --help) || fail "--help a échoué"
grep -q '^Usage : concordix' <<< "$help" || fail "--help n'affiche pas l'usage"
cp "$top/demo/annuaire-demo.ldif" "$work/annuaire.ldif"
"$bin" "$work/annuaire.ldif" --import "$top/demo/ElevesSansAdresses.xml" --report - \
  > "$work/rapport.csv" 2> "$work/messages.txt" || fail "le mode lot a échoué : $(cat "$work/messages.txt")"
head -n 1 "$work/rapport.csv" | grep -q '^list,login,surname,' || fail "rapport sans en-tête"
accounts=$(grep -c '^account,' "$work/rapport.csv" || true)
[ "$accounts" -eq 39 ] || fail "le rapport compte $accounts comptes au lieu de 39"
cmp -s "$top/demo/annuaire-demo.ldif" "$work/annuaire.ldif" || fail "sans --apply, l'annuaire a changé"

# The manual page renders without a warning, with its sections.
page="$root/usr/share/man/man1/concordix.1.gz"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" > "$work/page.txt" 2> "$work/man-warnings.txt"
[ ! -s "$work/man-warnings.txt" ] || fail "man : $(cat "$work/man-warnings.txt")"
for section in NOM SYNOPSIS OPTIONS 'MODE LOT' 'CODES DE SORTIE' FICHIERS EXEMPLES 'SÉCURITÉ'; do
  grep -q "^$section" "$work/page.txt" || fail "section absente de la page de manuel : $section"
done
echo "Paquet vérifié : $(basename "$deb")"
