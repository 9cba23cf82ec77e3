#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Les développeurs de Concordix
# A throwaway Samba AD domain controller for the directory tests and the
# benchmark, provisioned into DIR and served on loopback only. It takes
# 127.0.0.1's LDAP and Kerberos ports: scripts/with-samba-dc.sh runs it in a
# network namespace of its own, where nothing else has them.
#   samba-dc.sh start DIR   provision, start, wait for LDAP, add the test accounts
#   samba-dc.sh stop DIR    stop the server started in DIR
# DIR/dc.env gives the test programs what they need (no secret in it); the
# administrator's password is in DIR/admin-password, readable by root only.
set -euo pipefail

usage() { echo "usage : $0 start|stop DOSSIER" >&2; exit 2; }
[ $# -eq 2 ] || usage
action=$1
dir=$(mkdir -p "$2" && cd "$2" && pwd)

stop_dc() {
  local pidfile="$dir/samba.pid"
  [ -f "$pidfile" ] || return 0
  local pid
  pid=$(cat "$pidfile")
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$pidfile"
}

if [ "$action" = stop ]; then
  stop_dc
  exit 0
fi
[ "$action" = start ] || usage

if [ "$(id -u)" -ne 0 ]; then
  echo "samba-dc.sh : créer un contrôleur de domaine demande root" >&2
  exit 1
fi
for tool in samba samba-tool ldbadd ldapsearch openssl; do
  command -v "$tool" >/dev/null || { echo "samba-dc.sh : $tool est absent" >&2; exit 1; }
done
# The DC serves LDAP and Kerberos on loopback: another server there (a system
# samba-ad-dc, slapd, a second test run) would take its requests.
if (exec 3<>/dev/tcp/127.0.0.1/389) 2>/dev/null; then
  echo "samba-dc.sh : le port 389 de 127.0.0.1 est déjà pris (un autre annuaire ?) ;" \
    "scripts/with-samba-dc.sh lance le contrôleur à l'écart" >&2
  exit 1
fi

# KOVA accounts of every kind the tests meet: more than one page, disabled,
# the comment in description only, accents and characters outside
# Windows-1252, and accounts that are not KOVA's.
write_accounts() {
  python3 - "$1" <<'PY'
import base64, sys
base = sys.argv[1]

def line(name, value):
    raw = value.encode("utf-8")
    if all(32 <= b < 127 for b in raw) and not value.startswith((" ", ":", "<")):
        return f"{name}: {value}\n"
    return f"{name}:: {base64.b64encode(raw).decode()}\n"

def account(login, full_name=None, comment=None, description=None, flags=512):
    text = line("dn", f"CN={login},CN=Users,{base}")
    text += "objectClass: user\n" + line("sAMAccountName", login)
    text += f"userAccountControl: {flags}\n"
    for name, value in (("displayName", full_name), ("comment", comment),
                        ("description", description)):
        if value is not None:
            text += line(name, value)
    return text + "\n"

out = []
for i in range(150):
    flags = 514 if i % 50 == 10 else 512
    out.append(account(f"kova{i:03d}", f"NOM{i:03d} Prenom Second",
                       f"KOVA;a;b;c;d;e;6;f;{i % 28 + 1:02d}/01/2001", flags=flags))
out.append(account("kovadesc", "DESCRIPTION Seule", None, "KOVA;a;b;c;d;e;11;f;01/01/2000"))
out.append(account("kovaaccent", "ÉLÈVE Zoé", "KOVA;Łukasz €;b;c;d;e;5;f;03/03/2003"))
out.append(account("kovanoname", None, "KOVA;a;b;c;d;e;6;f;01/01/2000"))
out.append(account("notkova", "PAS Kova", "kova;a;b;c;d;e;3;f;01/01/2000"))
for i in range(1, 25):
    out.append(account(f"kovaw{i:02d}", f"ECRIRE{i:02d} Jean",
                       f"KOVA;Łukasz ✓;b;c;d;e;8;f;04/04/2004;ñ"))
sys.stdout.write("".join(out))
PY
}

umask 077
realm=KOVATEST.INVALID
domain=KOVATEST
base="DC=kovatest,DC=invalid"
# Made up for this run; never printed.
password="Kv1!$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)"
printf '%s' "$password" > "$dir/admin-password"
chmod 600 "$dir/admin-password"

log="$dir/provision.log"
if ! samba-tool domain provision --realm="$realm" --domain="$domain" --server-role=dc \
    --dns-backend=NONE --use-rfc2307 --host-name=kovadc --targetdir="$dir" \
    --adminpass="$password" --option="interfaces=lo" --option="bind interfaces only=yes" \
    >"$log" 2>&1; then
  echo "samba-dc.sh : samba-tool domain provision a échoué, voir $log" >&2
  exit 1
fi

# Only what the tests use (LDAP, and Kerberos for GSSAPI), everything kept
# inside DIR, and a certificate for 127.0.0.1 so that StartTLS can be checked.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=localhost" \
  -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" \
  -keyout "$dir/tls-key.pem" -out "$dir/tls-cert.pem" >/dev/null 2>&1
chmod 600 "$dir/tls-key.pem"
chmod 644 "$dir/tls-cert.pem"
conf="$dir/etc/smb.conf"
sed -i \
  -e "s|^\(\s*\)server services = .*|\1server services = ldap, kdc|" \
  -e "s|^\(\s*\)log file = .*|\1log file = $dir/log.%m|" \
  "$conf"
sed -i "/^\[global\]/a\\
\tpid directory = $dir\\
\tncalrpc dir = $dir/ncalrpc\\
\tdisable netbios = yes\\
\ttls enabled = yes\\
\ttls keyfile = $dir/tls-key.pem\\
\ttls certfile = $dir/tls-cert.pem\\
\ttls cafile =\\
\tldap server require strong auth = yes" "$conf"

# The test accounts, added in bulk before the server starts.
write_accounts "$base" > "$dir/accounts.ldif"
if ! ldbadd -H "$dir/private/sam.ldb" "$dir/accounts.ldif" >"$dir/accounts.log" 2>&1; then
  echo "samba-dc.sh : l'ajout des comptes de test a échoué, voir $dir/accounts.log" >&2
  exit 1
fi

samba -s "$conf" -i -M single >"$dir/samba.log" 2>&1 </dev/null &
echo $! > "$dir/samba.pid"

privileged="$dir/private/ldap_priv/ldapi"
uri="ldapi://$(printf '%s' "$privileged" | sed 's|/|%2F|g')"
# It answers within seconds on an idle machine; the bound only ends a hang,
# generous for a loaded one.
for _ in $(seq 1 600); do
  if ldapsearch -H "$uri" -x -s base -b "" -LLL defaultNamingContext >/dev/null 2>&1; then
    cat > "$dir/dc.env" <<ENV
BASE_DN=$base
ADMIN_DN=CN=Administrator,CN=Users,$base
LDAPI_URI=$uri
LDAP_URI=ldap://127.0.0.1
LDAPS_URI=ldaps://127.0.0.1
CA_FILE=$dir/tls-cert.pem
PASSWORD_FILE=$dir/admin-password
ENV
    chmod 644 "$dir/dc.env"
    exit 0
  fi
  if ! kill -0 "$(cat "$dir/samba.pid")" 2>/dev/null; then
    echo "samba-dc.sh : samba s'est arrêté au démarrage, voir $dir/samba.log" >&2
    exit 1
  fi
  sleep 0.5
done
echo "samba-dc.sh : samba n'a pas répondu en LDAP en 5 minutes, voir $dir/samba.log" >&2
stop_dc
exit 1
