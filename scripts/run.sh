#!/usr/bin/env bash
# Builds Kelmora and starts it on a local demo database (created and filled on first use).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
build="${RUN_BUILD_DIR:-build-run}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target kelmora kelmora_seed

source scripts/start-firebird.sh
db="$KELMORA_FB_DATA_DIR/kelmora-demo.fdb"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
if ! "${sudo_cmd[@]}" test -f "$db"; then
  echo "Creating the demo database $db"
  "$build"/bench/kelmora_seed --database "localhost:$db" --create --demo
fi

# The installation setting that points the program at the demo database; the server name stays "localhost".
python3 - "$db" <<'PY'
import configparser, os, sys
home = os.environ.get("XDG_CONFIG_HOME") or os.path.expanduser("~/.config")
path = os.path.join(home, "Software", "ZELTA Computers", "QVT", "DE.ini")
os.makedirs(os.path.dirname(path), exist_ok=True)
cfg = configparser.ConfigParser(interpolation=None)
cfg.optionxform = str
cfg.read(path)
if not cfg.has_section("frmKelmoraSolvarin3"):
    cfg.add_section("frmKelmoraSolvarin3")
cfg.set("frmKelmoraSolvarin3", "DatabasePath", sys.argv[1])
with open(path, "w") as f:
    cfg.write(f, space_around_delimiters=False)
PY

exec "$build"/app/kelmora
