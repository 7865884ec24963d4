#!/bin/sh
# Builds the threaded engine and command-line tests with ThreadSanitizer in a
# build folder of its own and runs them. Exit status 0 when every test passed
# and no data race was reported.
#   bench/tsan.sh [BUILD_DIR]     (default: build-tsan beside build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-tsan}
filter=${TSAN_TEST_FILTER:-'TaskBatch*:ConvertRunner*:ConvertEndToEnd*:MergeEndToEnd*:EngineFaults*:EngineStop*:EncoderProcess*'}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_TSAN=ON \
  -DTESSALY_BUILD_GUI=OFF >/dev/null
cmake --build "$build" --target test_engine test_cli -j "${JOBS:-2}"

# Qt itself is not built with ThreadSanitizer: its internal locking is invisible
# to it, so reports whose racing accesses are both inside Qt are suppressed.
supp="$root/bench/tsan.supp"
export TSAN_OPTIONS="halt_on_error=0 exitcode=66 second_deadlock_stack=1 suppressions=$supp ${TSAN_OPTIONS:-}"
status=0
for t in test_engine test_cli; do
  echo "== $t"
  log="$build/$t.tsan.log"
  if "$build/tests/$t" --gtest_filter="$filter" >"$log" 2>&1; then
    tail -n 3 "$log"
  else
    status=1
    grep -E "WARNING: ThreadSanitizer|FAILED|PASSED" "$log" | head -n 40
    echo "(full log: $log)"
  fi
  races=$(grep -c "WARNING: ThreadSanitizer" "$log" || true)
  echo "$t: $races ThreadSanitizer report(s)"
  [ "$races" -eq 0 ] || status=1
done
exit $status
