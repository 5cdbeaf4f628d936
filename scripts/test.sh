#!/usr/bin/env bash
# Builds Kelmora and runs every test: the embedded Firebird engine for most, the local server for the
# network tests. BUILD_DIR and KELMORA_SANITIZE=1 (AddressSanitizer + UndefinedBehaviorSanitizer) may be set;
# KELMORA_BENCHMARKS=0 leaves out the benchmarks of bench/ (the tests need none of them).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
source scripts/start-firebird.sh
export KELMORA_TEST_SERVER=localhost

build="${BUILD_DIR:-build}"
sanitize=OFF
[ "${KELMORA_SANITIZE:-0}" = "1" ] && sanitize=ON
benchmarks=ON
[ "${KELMORA_BENCHMARKS:-1}" = "0" ] && benchmarks=OFF
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELMORA_SANITIZE=$sanitize \
  -DKELMORA_BENCHMARKS=$benchmarks >/dev/null
cmake --build "$build"
scripts/install-udr.sh "$build"
ctest --test-dir "$build" --output-on-failure -j2 --timeout 900
