#!/usr/bin/env bash
# Measures the program's own overhead in a copy to the queue: 50 copies through the Alt+C hot key
# against the fixture editor, inside a private desktop session. Prints the median and 95th percentile
# of the time from the hot key to the queue's report, minus the waits the capture is made of.
#   scripts/bench-capture.sh [copies]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
[ -x build/bench/bench_capture ] || cmake --build build -j4 --target bench_capture vendrigal_fixture_editor
exec scripts/session.sh build/bench/bench_capture build/tests/vendrigal_fixture_editor "${1:-50}" 2>/dev/null \
  | grep -v '^\['
