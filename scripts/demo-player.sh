#!/usr/bin/env bash
# Sourced by scripts/demo.sh: starts the player stand-in (fakeamp.exe) under Wine with a
# playlist of three small tagged MP3 files, playing entry 2, and points Winamp's uninstall value
# at its folder so the plug-in finds the playlist file there. Defines stop_demo_player, which
# closes the player and removes the uninstall value again.
# TBP_BUILD names the win32 build folder (default build/win32), as for scripts/tbphost.
demo_root=${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
demo_player_exe=${TBP_BUILD:-$demo_root/build/win32}/bin/fakeamp.exe
demo_player_dir=$demo_root/build/demo-player
demo_uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Winamp'

if [ -f "$demo_player_exe" ]; then
  rm -rf "$demo_player_dir"
  mkdir -p "$demo_player_dir"
  # Three MP3 files: an ID3v2.3 tag (title, artist, album, year), a few silent MPEG frames and
  # an ID3v1.1 tag.
  /usr/bin/python3 - "$demo_player_dir" <<'PY'
import os, struct, sys

folder = sys.argv[1]
songs = [("01.mp3", "Morning Song", 1), ("02.mp3", "Second Light", 2), ("03.mp3", "Last Call", 3)]
artist, album, year = "The Demo Band", "Stand-in Sessions", "2005"

def frame(name, text):
    body = b"\x00" + text.encode("latin-1")
    return name.encode() + struct.pack(">I", len(body)) + b"\x00\x00" + body

def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])

def field(text, size):
    return text.encode("latin-1")[:size].ljust(size, b"\x00")

for name, title, track in songs:
    frames = (frame("TIT2", title) + frame("TPE1", artist) + frame("TALB", album)
              + frame("TYER", year))
    id3v2 = b"ID3\x03\x00\x00" + syncsafe(len(frames)) + frames
    audio = (b"\xff\xfb\x90\x64" + bytes(413)) * 4
    id3v1 = (b"TAG" + field(title, 30) + field(artist, 30) + field(album, 30)
             + field(year, 4) + field("", 28) + b"\x00" + bytes([track]) + bytes([12]))
    with open(os.path.join(folder, name), "wb") as f:
        f.write(id3v2 + audio + id3v1)
PY
  demo_player_win="Z:${demo_player_dir//\//\\}"
  "$demo_root/scripts/wine-run" reg add "$demo_uninstall_key" /v UninstallString /t REG_SZ \
    /d "$demo_player_win\\UninstWA.exe" /f >/dev/null 2>&1 || true
  "$demo_root/scripts/wine-run" "$demo_player_exe" --folder "$demo_player_win" --state 1 --pos 1 \
    --ready "$demo_player_win\\ready" \
    --entry "The Demo Band - Morning Song|$demo_player_win\\01.mp3|201" \
    --entry "The Demo Band - Second Light|$demo_player_win\\02.mp3|187" \
    --entry "The Demo Band - Last Call|$demo_player_win\\03.mp3|243" \
    >"$demo_player_dir/wine.log" 2>&1 &
  demo_player_pid=$!
  for _ in $(seq 300); do
    [ -e "$demo_player_dir/ready" ] && break
    sleep 0.1
  done
  if [ -e "$demo_player_dir/ready" ]; then
    echo "== The player stand-in is playing entry 2 of 3 (folder $demo_player_dir)"
  else
    echo "== The player stand-in did not start (see $demo_player_dir/wine.log)"
  fi

  stop_demo_player() {
    "$demo_root/scripts/wine-run" "$demo_player_exe" --close >/dev/null 2>&1 || true
    wait "$demo_player_pid" 2>/dev/null || true
    "$demo_root/scripts/wine-run" reg delete "$demo_uninstall_key" /f >/dev/null 2>&1 || true
  }
fi
