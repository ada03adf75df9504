#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer (leak checking on) and UndefinedBehaviorSanitizer
# into build-asan/ (benchmarks left out), runs the unit tests there and the end-to-end tests against the
# sanitized program. A sanitizer report from any process, the programs the tests start included, fails
# the run: every report is written to build-asan/sanitizer-reports/ and printed at the end.
#   scripts/test-sanitized.sh          build, run the unit tests, then the end-to-end tests in a session
#   scripts/test-sanitized.sh unit     build, run the unit tests only
# VENDRIGAL_BUILD_JOBS caps the compilers run at once, VENDRIGAL_TEST_JOBS the unit tests run at once.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
build="$root/build-asan"
reports="$build/sanitizer-reports"
started=$SECONDS

echo "== sanitized build (AddressSanitizer, UndefinedBehaviorSanitizer)"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENDRIGAL_SANITIZE=ON \
  -DVENDRIGAL_BUILD_BENCH=OFF -DVENDRIGAL_BUILD_FUZZ=OFF >/dev/null
cmake --build "$build" -j "${VENDRIGAL_BUILD_JOBS:-$(nproc)}"
echo "sanitized build: $((SECONDS - started)) s"

rm -rf "$reports"
mkdir -p "$reports"
# halt_on_error and exitcode make every finding a failed process that ctest sees; log_path keeps the
# reports of processes whose output no test prints (the program under test, its helpers).
common="halt_on_error=1:exitcode=86:log_path=$reports/report:log_exe_name=1"
export ASAN_OPTIONS="$common:detect_leaks=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizer-leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="$common:print_stacktrace=1:suppressions=$root/scripts/sanitizer-undefined.supp"

status=0
echo "== sanitized unit tests"
ctest --test-dir "$build" -L unit -j "${VENDRIGAL_TEST_JOBS:-$(nproc)}" --output-on-failure || status=1
if [ "${1:-}" != "unit" ]; then
  echo "== sanitized end-to-end tests"
  scripts/session.sh ctest --test-dir "$build" -L e2e --output-on-failure 2>&1 \
    | grep -v "Failed to set fd limit" || status=1
fi

found=("$reports"/*)
if [ -e "${found[0]}" ]; then
  echo "== sanitizer reports: ${#found[@]}"
  for report in "${found[@]}"; do
    echo "-- ${report##*/}"
    cat "$report"
  done
  status=1
else
  echo "sanitizer reports: 0"
fi
echo "sanitized stage: $((SECONDS - started)) s"
exit "$status"
