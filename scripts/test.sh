#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests, then the end-to-end tests
# inside a private desktop session (Xvfb, openbox, tray host, D-Bus, unlocked keyring).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh
scripts/build.sh

echo "== unit tests"
ctest --test-dir build -L unit -j "$(nproc)" --output-on-failure

echo "== end-to-end tests"
scripts/session.sh ctest --test-dir build -L e2e --output-on-failure
