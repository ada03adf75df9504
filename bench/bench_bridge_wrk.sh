#!/usr/bin/env bash
# The bridge under wrk: /health and a 2 KB context POST over 16 connections, requests per second and
# latency percentiles. Needs a build (build/bench/bench_bridge) and wrk.
#   bench/bench_bridge_wrk.sh [seconds]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds="${1:-5}"
port=47231
work="$(mktemp -d)"
build/bench/bench_bridge --serve "$port" &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
sleep 0.5

body='{"app":"Google Sheets","activeCell":"B4","activeRow":4,"activeColumn":2,"fieldName":"Email","neighboringHeaders":["Name","Email","Phone"],"columnExamples":['
while [ ${#body} -lt 2020 ]; do body="$body\"example-value\","; done
body="$body\"x\"],\"bridgeVersion\":\"1\"}"
cat >"$work/post.lua" <<LUA
wrk.method = "POST"
wrk.body = '$body'
wrk.headers["Content-Type"] = "application/json"
LUA

echo "== GET /health"
wrk -t4 -c16 -d"${seconds}s" --latency "http://127.0.0.1:$port/health" | grep -E "Requests/sec|99%|Non-2xx|errors"
echo "== POST ${#body}-byte context"
wrk -t4 -c16 -d"${seconds}s" --latency -s "$work/post.lua" "http://127.0.0.1:$port/google-sheets/live-selection" \
  | grep -E "Requests/sec|99%|Non-2xx|errors"
