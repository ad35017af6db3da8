#!/usr/bin/env bash
# Sourced by scripts that run Windows programs under Wine: one X display for the whole script.
#
#   display_start [LOG]  when DISPLAY is unset, starts an Xvfb on a free display number, waits
#                        until it takes connections and exports DISPLAY; Xvfb's own output goes
#                        to LOG (default /dev/null) and is shown when it fails to start.
#   display_stop         stops that Xvfb again (stop the X clients, e.g. `wineserver -k`, first).
#
# A display the caller already has is used as it is and never stopped.

display_start() {
  [ -n "${DISPLAY:-}" ] && return 0
  local log=${1:-/dev/null} number_file number=
  if ! command -v Xvfb >/dev/null; then
    echo "display: Xvfb is missing: install the package xvfb (apt-get install xvfb, or run" \
      "scripts/install-deps.sh as root)" >&2
    return 1
  fi
  number_file=$(mktemp)
  # Xvfb picks the free number itself and writes it to fd 3 once it takes connections.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number_file" >"$log" 2>&1 &
  display_xvfb_pid=$!
  for _ in $(seq 100); do
    number=$(head -n 1 "$number_file")
    [ -n "$number" ] && break
    kill -0 "$display_xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number_file"
  if [ -z "$number" ]; then
    echo "display: Xvfb did not start" >&2
    [ -f "$log" ] && cat "$log" >&2
    display_stop
    return 1
  fi
  export DISPLAY=":$number"
}

display_stop() {
  [ -n "${display_xvfb_pid:-}" ] || return 0
  kill "$display_xvfb_pid" 2>/dev/null || true
  wait "$display_xvfb_pid" 2>/dev/null || true
  unset display_xvfb_pid DISPLAY
}
