#!/usr/bin/env bash
# Builds Kelmora and runs every test: the embedded Firebird engine for most, the local server for the
# network tests. BUILD_DIR and KELMORA_SANITIZE=1 (AddressSanitizer + UndefinedBehaviorSanitizer) may be set.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
source scripts/start-firebird.sh
export KELMORA_TEST_SERVER=localhost

build="${BUILD_DIR:-build}"
sanitize=OFF
[ "${KELMORA_SANITIZE:-0}" = "1" ] && sanitize=ON
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELMORA_SANITIZE=$sanitize >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2 --timeout 900
