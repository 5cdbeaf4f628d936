#!/usr/bin/env bash
# Builds Kelmora and starts it on a local demo database (created and filled on first use, as SYSDBA),
# connected as the demo's workstation account.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
build="${RUN_BUILD_DIR:-build-run}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target kelmora kelmora-admin kelmora_seed kelmora_udr
scripts/install-udr.sh "$build"

source scripts/start-firebird.sh
db="$KELMORA_FB_DATA_DIR/kelmora-demo.fdb"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
if ! "${sudo_cmd[@]}" test -f "$db"; then
  echo "Creating the demo database $db"
  "$build"/bench/kelmora_seed --database "localhost:$db" --create --demo
fi

# The program connects with a workstation account of its own, not as SYSDBA: the demo's account gets a
# fresh password on every start, and this user's settings point at the demo database with it. The upgrade
# brings a demo database made by an earlier version up to date (its history triggers' own rights).
admin="$build/admin/kelmora-admin"
account=KELMORA_DEMO
"$admin" upgrade "localhost:$db" --account "$account" >/dev/null
password=$(head -c 18 /dev/urandom | base64)
printf '%s\n' "$password" | "$admin" account "localhost:$db" --account "$account" --password-file - >/dev/null
printf '%s\n' "$password" | "$admin" workstation "localhost:$db" --account "$account" --password-file -
unset password ISC_USER ISC_PASSWORD

exec "$build"/app/kelmora
