#!/usr/bin/env bash
# Runs a command inside a private desktop session: Xvfb, the openbox window manager, the trayer tray
# host, a D-Bus session bus and an unlocked gnome-keyring (Secret Service). Everything it started is
# stopped when the command ends; the command's exit code is returned.
#   scripts/session.sh COMMAND [ARGS...]
set -uo pipefail

if [ $# -eq 0 ]; then
  echo "usage: scripts/session.sh COMMAND [ARGS...]" >&2
  exit 2
fi

if [ -z "${VENDRIGAL_SESSION_INNER:-}" ]; then
  # Give the session its own bus, keyring folder and runtime folder.
  state="$(mktemp -d /tmp/vendrigal-session.XXXXXX)"
  chmod 700 "$state"
  mkdir -p "$state/data" "$state/runtime" "$state/config"
  chmod 700 "$state/runtime"
  VENDRIGAL_SESSION_INNER=1 VENDRIGAL_SESSION_STATE="$state" \
    XDG_DATA_HOME="$state/data" XDG_RUNTIME_DIR="$state/runtime" \
    dbus-run-session -- "$0" "$@"
  rc=$?
  rm -rf "$state"
  exit $rc
fi

pids=()
cleanup() {
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to fd 3 once it accepts connections; its lock
# file makes the pick safe when several sessions start at once.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp \
  3>"$VENDRIGAL_SESSION_STATE/display" >"$VENDRIGAL_SESSION_STATE/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 200); do [ -s "$VENDRIGAL_SESSION_STATE/display" ] && break; sleep 0.05; done
number="$(tr -dc '0-9' <"$VENDRIGAL_SESSION_STATE/display")"
[ -n "$number" ] || { echo "session: Xvfb did not start" >&2; cat "$VENDRIGAL_SESSION_STATE/xvfb.log" >&2; exit 1; }
export DISPLAY=":$number"
# Every look at the server is bounded: under load a new connection has been seen waiting minutes for its
# setup reply until something else woke the server; the next try gets through.
ready=""
for _ in 1 2 3 4 5; do timeout 2 xdpyinfo >/dev/null 2>&1 && ready=1 && break; done
[ -n "$ready" ] || { echo "session: Xvfb did not start" >&2; cat "$VENDRIGAL_SESSION_STATE/xvfb.log" >&2; exit 1; }

# The window manager must answer before anything runs: without it no window is activated or placed, and
# every test that needs one fails for that alone. VENDRIGAL_SESSION_WAIT bounds the wait (seconds).
openbox >"$VENDRIGAL_SESSION_STATE/openbox.log" 2>&1 &
wm=$!
pids+=("$wm")
deadline=$((SECONDS + ${VENDRIGAL_SESSION_WAIT:-60}))
until timeout 2 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id #'; do
  if ! kill -0 "$wm" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
    echo "session: the window manager (openbox) did not answer on $DISPLAY; nothing was run" >&2
    cat "$VENDRIGAL_SESSION_STATE/openbox.log" >&2
    exit 1
  fi
  sleep 0.1
done

trayer --edge top --align right --widthtype request --height 24 --SetDockType true --transparent false \
  >"$VENDRIGAL_SESSION_STATE/trayer.log" 2>&1 &
pids+=($!)

# An unlocked keyring for the Secret Service: a fresh login keyring with a throwaway password.
eval "$(printf '%s' ci-pass | gnome-keyring-daemon --unlock --components=secrets --daemonize 2>/dev/null)"
export GNOME_KEYRING_CONTROL

"$@"
