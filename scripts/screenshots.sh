#!/usr/bin/env bash
# Remakes the pictures of the main screens in docs/ (shown in README.md) from a fresh demo database,
# on the offscreen platform. BUILD_DIR may name the build directory (default build).
set -euo pipefail
cd "$(dirname "$0")/.."

build="${BUILD_DIR:-build}"
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" --target kelmora_seed kelmora_screens

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The embedded engine on a database of our own: no server involved.
export FIREBIRD_LOCK="$work/lock"
"$build/bench/kelmora_seed" --database "$work/demo.fdb" --create --demo
QT_QPA_PLATFORM=offscreen TZ="${TZ:-UTC}" "$build/bench/kelmora_screens" "$work/demo.fdb" docs
# A year of 30 employees, looked at as a supervisor: grouped by employee and by month, the footer, the
# operations overview, the day view, a report page and the payroll sheet of a month (docs/year-*.png).
"$build/bench/kelmora_seed" --database "$work/year.fdb" --create --history 1 --employees 30
QT_QPA_PLATFORM=offscreen TZ="${TZ:-UTC}" "$build/bench/kelmora_screens" "$work/year.fdb" docs --year radnik1
