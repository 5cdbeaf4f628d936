#!/usr/bin/env bash
# Source this file: starts the local Firebird 3 server (bound to the loopback address by Debian's
# configuration) when none is listening, and exports the database account for the program and tools.
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

port_open() { (echo > /dev/tcp/127.0.0.1/3050) >/dev/null 2>&1; }

if ! port_open; then
  "${sudo_cmd[@]}" service firebird3.0 start >/dev/null 2>&1 || true
  if ! port_open; then
    "${sudo_cmd[@]}" mkdir -p /run/firebird3.0
    "${sudo_cmd[@]}" chown firebird:firebird /run/firebird3.0 2>/dev/null || true
    "${sudo_cmd[@]}" su -s /bin/sh firebird -c "/usr/sbin/fbguard -daemon -forever -pidfile /run/firebird3.0/fbguard.pid" || true
  fi
  for _ in $(seq 1 40); do port_open && break; sleep 0.5; done
fi
if ! port_open; then
  echo "The Firebird server did not start." >&2
  return 1 2>/dev/null || exit 1
fi

# Debian keeps the generated SYSDBA password in a file only root can read.
if [ -z "${ISC_PASSWORD:-}" ]; then
  ISC_PASSWORD=$("${sudo_cmd[@]}" sh -c '. /etc/firebird/3.0/SYSDBA.password; printf %s "$ISC_PASSWORD"')
fi
export ISC_USER=SYSDBA ISC_PASSWORD
export KELMORA_FB_DATA_DIR=/var/lib/firebird/3.0/data
