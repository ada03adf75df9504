#!/usr/bin/env bash
# Installs what is missing, checks that every include runs downwards between the source folders, builds,
# and runs every test: the unit tests, a 60 s fuzz run of the local bridge's request handling, then the
# end-to-end tests inside a private desktop session (Xvfb, openbox, tray host, D-Bus, unlocked keyring),
# and last the same tests again on a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh
echo "== layers"
scripts/check-layers.sh
scripts/check-coroutines.sh --cases
scripts/check-coroutines.sh
scripts/build.sh

results="$(mktemp)"
corpus="$(mktemp -d)"
trap 'rm -rf "$results" "$corpus"' EXIT

echo "== unit tests"
ctest --test-dir build -L unit -j "$(nproc)" --output-on-failure | tee -a "$results"

echo "== fuzzing the bridge's request handling for 60 s"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVENDRIGAL_BUILD_FUZZ=ON \
  -DVENDRIGAL_BUILD_TESTS=OFF -DVENDRIGAL_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_bridge_request -j "$(nproc)"
build-fuzz/fuzz/fuzz_bridge_request -max_total_time=60 -timeout=10 -print_final_stats=1 \
  -dict=fuzz/bridge.dict "$corpus" fuzz/corpus/bridge_request 2>&1 | tail -n 12
echo "fuzz: no crash in 60 s"

echo "== end-to-end tests"
scripts/session.sh ctest --test-dir build -L e2e --output-on-failure 2>&1 \
  | grep -v "Failed to set fd limit" | tee -a "$results"

# One closing line over both test runs.
passed=0
failed=0
while read -r ran failures; do
  passed=$((passed + ran - failures))
  failed=$((failed + failures))
done < <(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' "$results")
echo "$passed passed, $failed failed"

scripts/test-sanitized.sh
