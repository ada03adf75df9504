#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vendrigal on the desktop. Without a desktop session
# (no DISPLAY), it starts Vendrigal in a private virtual desktop and saves a screenshot of it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh
# The program alone: the tests and benchmarks are built by scripts/test.sh and scripts/bench.sh.
VENDRIGAL_BUILD_TARGET=vendrigal scripts/build.sh

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec build/src/vendrigal
fi

mkdir -p build/screenshots
shot="$PWD/build/screenshots/vendrigal-desktop.png"
cat <<MSG
No desktop session here (DISPLAY is not set), so Vendrigal starts on a private virtual display
(Xvfb with openbox and a tray host). In 3 seconds a screenshot of that display is saved to
  $shot
Open it with any image viewer. Press Ctrl+C to stop Vendrigal and the virtual display.
MSG
exec scripts/session.sh bash -c '
  build/src/vendrigal &
  app=$!
  trap "kill -TERM $app 2>/dev/null; wait $app" INT TERM
  sleep 3
  import -window root "$0" && echo "Screenshot saved: $0"
  wait $app
' "$shot"
