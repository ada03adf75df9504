#!/usr/bin/env bash
# Fails on a lambda written inside a co_await expression: GCC 12 destroys such a lambda twice (see
# src/common/Coroutines.h). Name the lambda, future or awaiter first. The parser is
# scripts/check_coroutines.py; scripts/check-coroutines.cases lists the forms it must catch and let pass.
#   scripts/check-coroutines.sh [FILE...]   (every source file below src/, tests/ and bench/ when none is given)
#   scripts/check-coroutines.sh --cases     (checks the listed forms)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if [ "${1:-}" = "--cases" ]; then
  exec python3 scripts/check_coroutines.py --cases scripts/check-coroutines.cases
fi
exec python3 scripts/check_coroutines.py "$@"
