#!/usr/bin/env bash
# The long fuzzing run: every harness for a million inputs from a fresh random seed, no time limit.
# FUZZ_RUNS, FUZZ_MAX_TIME and FUZZ_ONLY may still be set (see scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_RUNS="${FUZZ_RUNS:-1000000}" FUZZ_MAX_TIME="${FUZZ_MAX_TIME:-0}" FUZZ_SEED="${FUZZ_SEED:-0}" \
  FUZZ_LOG_DIR="${FUZZ_LOG_DIR:-build-fuzz/fuzz-long-logs}" exec scripts/fuzz.sh
