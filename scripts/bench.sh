#!/usr/bin/env bash
# Builds and runs the benchmarks, printing their figures. Benchmarks that need a display run inside a
# private desktop session.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh
scripts/build.sh
for bench in build/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue  # not the build's *_autogen folders
  case "$(basename "$bench")" in
    bench_launch) scripts/session.sh "$bench" build/src/vendrigal build/bench/bare_tray 7 ;;
    bench_capture) scripts/bench-capture.sh ;;
    bench_x11_desktop) scripts/session.sh "$bench" 2>/dev/null ;;
    bench_panel) scripts/session.sh "$bench" build/tests/vendrigal_fixture_editor 2>/dev/null ;;
    # They take their figures again with stress-ng on every core beside them: the load before them tells
    # how idle "as it is" was.
    bench_ocr_quality|bench_snip_latency) uptime; "$bench" ;;
    *) "$bench" ;;
  esac
done
bench/bench_bridge_wrk.sh
