#!/usr/bin/env bash
# Sourced by scripts/demo.sh. Defines:
#   start_demo_player  starts the player stand-in (fakeamp.exe) under Wine with a playlist of
#                      three small tagged MP3 files, playing entry 2, and points Winamp's
#                      uninstall value at its folder so the plug-in finds the playlist file there.
#                      It waits for the stand-in's ready file; when the stand-in ends or is not
#                      ready within DEMO_PLAYER_WAIT seconds (default 60), it prints what the
#                      stand-in and Wine wrote and fails.
#   stop_demo_player   closes the player and removes the uninstall value again.
# TBP_BUILD names the build folder (default build/win32), as for scripts/tbphost; a 64-bit
# stand-in runs in the 64-bit prefix.
demo_root=${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
demo_player_exe=${TBP_BUILD:-$demo_root/build/win32}/bin/fakeamp.exe
# shellcheck source=scripts/bitness.sh
. "$demo_root/scripts/bitness.sh"
demo_wine=("$demo_root/scripts/wine-run")
[ "$(pe_bits "$demo_player_exe")" = 64 ] && demo_wine+=(--win64)
demo_player_dir=$demo_root/build/demo-player
demo_player_log=$demo_player_dir/wine.log
demo_uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Winamp'

# Three MP3 files: silent MPEG frames, an ID3v2.3 tag (title, artist, album, year, track) and
# an ID3v1.1 tag, as scripts/tagged_mp3.py writes them.
write_demo_songs() {
  local track title
  local titles=("Morning Song" "Second Light" "Last Call")
  for track in 1 2 3; do
    title=${titles[track - 1]}
    /usr/bin/python3 "$demo_root/scripts/tagged_mp3.py" "$1/0$track.mp3" "$title" \
      "The Demo Band" "Stand-in Sessions" 2005 "$track" Other
  done
}

# Says why the stand-in is not there and shows its log (its own output and Wine's errors).
report_demo_player_failure() {
  {
    echo "== The player stand-in did not start: $1"
    echo "== Its output and Wine's errors ($demo_player_log):"
    if [ -s "$demo_player_log" ]; then
      tr -d '\r' <"$demo_player_log"
    else
      echo "(nothing)"
    fi
  } >&2
}

start_demo_player() {
  rm -rf "$demo_player_dir"
  mkdir -p "$demo_player_dir"
  write_demo_songs "$demo_player_dir"
  local folder="Z:${demo_player_dir//\//\\}" output status=0
  local deadline=$((SECONDS + ${DEMO_PLAYER_WAIT:-60}))
  if ! output=$("${demo_wine[@]}" reg add "$demo_uninstall_key" /v UninstallString \
    /t REG_SZ /d "$folder\\UninstWA.exe" /f 2>&1); then
    echo "== Could not point Winamp's uninstall value at the stand-in:" >&2
    echo "$output" >&2
    return 1
  fi
  demo_player_registered=1
  # Wine's error lines are kept in the log: they tell why a window could not be made.
  WINEDEBUG=-all,err+all "${demo_wine[@]}" "$demo_player_exe" --folder "$folder" \
    --state 1 --pos 1 --ready "$folder\\ready" \
    --entry "The Demo Band - Morning Song|$folder\\01.mp3|201" \
    --entry "The Demo Band - Second Light|$folder\\02.mp3|187" \
    --entry "The Demo Band - Last Call|$folder\\03.mp3|243" \
    </dev/null >"$demo_player_log" 2>&1 &
  demo_player_pid=$!
  while [ ! -e "$demo_player_dir/ready" ]; do
    if ! kill -0 "$demo_player_pid" 2>/dev/null; then
      wait "$demo_player_pid" || status=$?
      unset demo_player_pid
      case $status in
        2) report_demo_player_failure "it ended with exit status 2 (an option it does not take)" ;;
        3) report_demo_player_failure "it ended with exit status 3 (it could not make its window)" ;;
        *) report_demo_player_failure "it ended with exit status $status" ;;
      esac
      return 1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      kill "$demo_player_pid" 2>/dev/null || true
      wait "$demo_player_pid" 2>/dev/null || true
      unset demo_player_pid
      report_demo_player_failure "no ready file after ${DEMO_PLAYER_WAIT:-60} seconds"
      return 1
    fi
    sleep 0.1
  done
  echo "== The player stand-in is playing entry 2 of 3 (folder $demo_player_dir)"
}

stop_demo_player() {
  if [ -n "${demo_player_pid:-}" ]; then
    "${demo_wine[@]}" "$demo_player_exe" --close >/dev/null 2>&1 || true
    wait "$demo_player_pid" 2>/dev/null || true
    unset demo_player_pid
  fi
  if [ -n "${demo_player_registered:-}" ]; then
    "${demo_wine[@]}" reg delete "$demo_uninstall_key" /f >/dev/null 2>&1 || true
    unset demo_player_registered
  fi
}
