#!/bin/sh
# Builds the threaded engine and command-line tests with ThreadSanitizer in a
# build folder of its own and runs them in two groups.
#   bench/tsan.sh [BUILD_DIR]     (default: build-tsan beside build)
#
# 1. The batch machinery with workers that start no child process (worker
#    start and stop, task-done and worker-ended notices, the owner reading a
#    task's snapshots while the worker writes it). Must run clean: the exit
#    status is 0 only when it does.
# 2. The paths whose worker starts the media tools (encoder runs, faults,
#    stops, the command line). Qt 6.4 starts a child with a raw
#    clone(CLONE_VM | CLONE_VFORK) that ThreadSanitizer cannot see; the child
#    runs on the parent thread's memory and the sanitizer loses what that
#    thread did before the start (a 20-line program with one QProcess in a
#    QThread shows the same). Reports there are listed for reading, grouped
#    by place, and do not decide the exit status.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-tsan}
clean_filter='TaskBatchThreads*'
spawn_filter='EncoderProcess*:EngineFaults*:TaskBatchTest*:BatchCommands*:SimultaneousCli*'

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_TSAN=ON \
  -DTESSALY_BUILD_GUI=OFF >/dev/null
cmake --build "$build" --target test_engine test_cli -j "${JOBS:-2}"

base="halt_on_error=0 second_deadlock_stack=1 suppressions=$root/bench/tsan.supp ${TSAN_OPTIONS:-}"
status=0

echo "== 1. batch machinery without child processes"
log="$build/tsan-clean.log"
if TSAN_OPTIONS="$base exitcode=66" "$build/tests/test_engine" --gtest_filter="$clean_filter" >"$log" 2>&1; then
  tail -n 1 "$log"
else
  status=1
  grep -E "WARNING: ThreadSanitizer|FAILED" "$log" | head -n 20
fi
races=$(grep -c "WARNING: ThreadSanitizer" "$log" || true)
echo "reports: $races (full log: $log)"
[ "$races" -eq 0 ] || status=1

echo "== 2. workers that start the media tools (reports listed, see above)"
reports="$build/tsan-spawn"
rm -rf "$reports"
mkdir -p "$reports"
# die_after_fork=0: the hidden vfork also makes the sanitizer believe the
# parent forked while it had threads, after which it would refuse new ones.
export TSAN_OPTIONS="$base exitcode=0 die_after_fork=0 log_path=$reports/report"
for t in test_engine test_cli; do
  if "$build/tests/$t" --gtest_filter="$spawn_filter" >"$reports/$t.log" 2>&1; then
    echo "$t: $(tail -n 1 "$reports/$t.log")"
  else
    status=1
    echo "$t: tests failed"
    grep -E "FAILED" "$reports/$t.log" | head -n 20
  fi
done
total=$(cat "$reports"/report.* 2>/dev/null | grep -c "WARNING: ThreadSanitizer" || true)
echo "reports: $total, by place:"
cat "$reports"/report.* 2>/dev/null | grep "^SUMMARY" | sed 's/ (.*//' | sort | uniq -c | sort -rn | head -n 20
exit $status
