#!/usr/bin/env bash
# Configures and builds Vendrigal with its tests and benchmarks into build/. VENDRIGAL_BUILD_TARGET builds
# one target only (scripts/run.sh builds just the program).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# Let ccache reuse objects across clones in other folders (CI builds in a fresh clone each time).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
# VENDRIGAL_BUILD_JOBS caps the compilers run at once (several builds side by side on one machine).
cmake --build build -j "${VENDRIGAL_BUILD_JOBS:-$(nproc)}" ${VENDRIGAL_BUILD_TARGET:+--target "$VENDRIGAL_BUILD_TARGET"}
