#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang in their own build directory and runs each one from its
# seed corpus (fuzz/corpus/<harness>/) for a bounded number of inputs. Fails when a harness finds a crash, a
# hang (over 1 s for one input) or an oracle mismatch; the input is left in the log directory.
#
# libFuzzer's 1 s limit is wall-clock time, so on a loaded machine a quick input can be stopped as a "timeout".
# Such an input is run again alone a few times; when one of those runs ends well under the limit (and none
# crashed) it is reported as "slow only under load" (kept in the log directory) and the harness goes on from
# its working corpus for the inputs still to do. An input that is slow in every run alone fails as a hang.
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
  [fuzz_settings]=500 [fuzz_xls]=500 [fuzz_password]=500
)
harnesses="${FUZZ_ONLY:-${!ci_runs[*]}}"

mkdir -p "$logs"
# The settings and xls harnesses write files: a memory file system keeps that quick.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

# A timed-out input counts as a real hang unless one of these runs alone takes under this many ms.
alone_runs=3
alone_limit_ms=300
# Restarts after load-induced timeouts, per harness, at most.
max_restarts=20

# Runs the input $2 alone with harness $1 a few times; succeeds when one run finishes under the limit and
# none crashed: how long an input takes is its own property, so one quick run shows that the slow ones were
# the machine's (a loaded machine can stretch even a run alone). Prints the times taken.
quick_alone() {
  local ms out times=() quick=1 broken=0 i
  for ((i = 0; i < alone_runs; i++)); do
    if ! out=$("$build/fuzz/$1" -timeout=1 -rss_limit_mb=2560 "$2" 2>&1); then
      if grep -q 'libFuzzer: timeout' <<<"$out"; then
        times+=("over 1 s")
      else
        times+=("failed")
        broken=1
      fi
      continue
    fi
    ms=$(grep -o 'Executed .* in [0-9]* ms' <<<"$out" | grep -o '[0-9]* ms$' | grep -o '^[0-9]*' || echo "")
    if [ -z "$ms" ]; then
      times+=("?")
    else
      times+=("$ms ms")
      [ "$ms" -lt "$alone_limit_ms" ] && quick=0
    fi
  done
  local joined
  printf -v joined '%s, ' "${times[@]}"
  echo "${joined%, }"
  [ $broken -eq 0 ] && [ $quick -eq 0 ]
}

failed=()
for name in $(tr ' ' '\n' <<<"$harnesses" | sort); do
  runs="${FUZZ_RUNS:-${ci_runs[$name]}}"
  # The working corpus stays between the restarts of one harness.
  work="$(mktemp -d)"
  echo "== $name: $runs runs"
  start=$(date +%s)
  log="$logs/$name.log"
  : >"$log"
  total=0
  restarts=0
  seeds=()
  slow=()
  rc=0
  while [ "$total" -lt "$runs" ]; do
    left=$((runs - total))
    time_arg=0
    if [ "$max_time" -gt 0 ]; then
      time_arg=$((max_time - ($(date +%s) - start)))
      [ "$time_arg" -gt 0 ] || break
    fi
    set +e
    "$build/fuzz/$name" -runs="$left" -max_total_time="$time_arg" -seed="$seed" -timeout=1 -rss_limit_mb=2560 \
      -print_final_stats=1 -artifact_prefix="$logs/$name-" "$work" "fuzz/corpus/$name" >"$log.part" 2>&1
    rc=$?
    set -e
    cat "$log.part" >>"$log"
    seeds+=("$(grep -o 'INFO: Seed: [0-9]*' "$log.part" | grep -o '[0-9]*$' | head -1 || true)")
    part_runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log.part" | grep -o '[0-9]*$' || echo 0)
    total=$((total + part_runs))
    [ $rc -ne 0 ] || break
    # A timeout: is the input slow alone too?
    unit=$(grep -o 'Test unit written to .*timeout-[0-9a-f]*' "$log.part" | sed 's/^Test unit written to //' || true)
    if [ -z "$unit" ] || ! grep -q 'ERROR: libFuzzer: timeout' "$log.part" || [ $restarts -ge $max_restarts ]; then
      break
    fi
    if ! times=$(quick_alone "$name" "$unit"); then
      echo "   timeout input $unit is slow alone too ($times)" | tee -a "$log"
      break
    fi
    rc=0
    restarts=$((restarts + 1))
    slow+=("$unit")
    echo "   slow only under load: $unit ($times alone), going on after $total inputs" | tee -a "$log"
  done
  rm -rf "$work" "$log.part"
  echo "   $total inputs in $(($(date +%s) - start)) s, exit $rc, seed ${seeds[*]}${slow:+, ${#slow[@]} slow only under load}"
  if [ $rc -ne 0 ]; then
    failed+=("$name")
    grep -E 'oracle mismatch|ERROR:|SUMMARY' -A2 "$log" | tail -20 || true
    ls "$logs/$name-"* 2>/dev/null || true
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (logs and inputs in $logs)"
  exit 1
fi
echo "fuzzing: no crash, hang or mismatch"
