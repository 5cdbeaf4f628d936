#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang in their own build directory and runs each one from its
# seed corpus (fuzz/corpus/<harness>/) for a bounded number of inputs. Fails when a harness finds a crash, a
# hang (over 1 s for one input) or an oracle mismatch; the input is left in the log directory.
#
#   FUZZ_RUNS      inputs per harness; default: the small CI figure of each harness below
#   FUZZ_MAX_TIME  seconds per harness at most (0: no limit); default 30
#   FUZZ_SEED      libFuzzer's random seed (0: a new one each run); default 1, so CI runs are repeatable
#   FUZZ_ONLY      run only the harnesses named here (space separated, e.g. "fuzz_like fuzz_xls")
#   FUZZ_BUILD_DIR default build-fuzz; FUZZ_LOG_DIR default <build dir>/fuzz-logs
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
build="${FUZZ_BUILD_DIR:-build-fuzz}"
logs="${FUZZ_LOG_DIR:-$build/fuzz-logs}"
max_time="${FUZZ_MAX_TIME:-30}"
seed="${FUZZ_SEED:-1}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELMORA_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target fuzz_all

# Inputs per harness in CI: under half a minute each on one core.
declare -A ci_runs=(
  [fuzz_like]=20000 [fuzz_layout]=5000 [fuzz_patterns]=20000 [fuzz_entry]=20000
  [fuzz_settings]=500 [fuzz_xls]=500
)
harnesses="${FUZZ_ONLY:-${!ci_runs[*]}}"

mkdir -p "$logs"
# The settings and xls harnesses write files: a memory file system keeps that quick.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

failed=()
for name in $(tr ' ' '\n' <<<"$harnesses" | sort); do
  runs="${FUZZ_RUNS:-${ci_runs[$name]}}"
  work="$(mktemp -d)"
  echo "== $name: $runs runs"
  start=$(date +%s)
  set +e
  "$build/fuzz/$name" -runs="$runs" -max_total_time="$max_time" -seed="$seed" -timeout=1 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$logs/$name-" "$work" "fuzz/corpus/$name" >"$logs/$name.log" 2>&1
  rc=$?
  set -e
  rm -rf "$work"
  done_runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$name.log" | grep -o '[0-9]*$' || echo "?")
  echo "   $done_runs inputs in $(( $(date +%s) - start )) s, exit $rc"
  if [ $rc -ne 0 ]; then
    failed+=("$name")
    grep -E 'oracle mismatch|ERROR:|SUMMARY' -A2 "$logs/$name.log" | head -20 || true
    ls "$logs/$name-"* 2>/dev/null || true
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (logs and inputs in $logs)"
  exit 1
fi
echo "fuzzing: no crash, hang or mismatch"
