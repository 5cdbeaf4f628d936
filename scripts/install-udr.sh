#!/usr/bin/env bash
# Puts the sign-in module the database server loads (built as <build>/udr/libkelmora_udr.so) into the
# local Firebird server's folder of UDR modules, where the embedded engine of the tests finds it too.
# Usage: scripts/install-udr.sh <build dir>
set -euo pipefail
build="${1:?build folder}"
module="$build/udr/libkelmora_udr.so"
[ -f "$module" ] || { echo "no $module: build first" >&2; exit 1; }
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
dir="/usr/lib/$arch/firebird/3.0/plugins/udr"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
# A module the server has loaded stays mapped: install writes a new file in its place, never into it.
if ! cmp -s "$module" "$dir/libkelmora_udr.so" 2>/dev/null; then
  "${sudo_cmd[@]}" install -d -m 0755 "$dir"
  "${sudo_cmd[@]}" install -m 0644 "$module" "$dir/libkelmora_udr.so"
fi
