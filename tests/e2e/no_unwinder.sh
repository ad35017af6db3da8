#!/usr/bin/env bash
# The DLL links nothing of the C++ runtime's exception machinery: no unwinder (on 32-bit Windows
# it registers the library's frames at every load and leaves a semaphore at each unload), no
# throw and no personality routine. Read from the link map the build writes beside Plugin.TBP.
set -euo pipefail
map="$1/bin/Plugin.map"
[ -s "$map" ] || { echo "no_unwinder: no link map at $map" >&2; exit 1; }
# Archive members the linker took, and the symbols that would call into an unwinder.
members='(libgcc_eh\.a|libgcc\.a|libstdc\+\+\.a)\((unwind-[a-z0-9-]+|eh_throw|eh_personality|eh_alloc)\.o\)'
symbols='^[[:space:]]+0x[0-9a-f]+[[:space:]]+(__register_frame_info|_Unwind_[A-Za-z]+|__cxa_throw|__gxx_personality_[a-z0-9]+)$'
if found=$(grep -nE "$members|$symbols" "$map"); then
  echo "no_unwinder: Plugin.TBP links the exception machinery:" >&2
  head -20 <<<"$found" >&2
  exit 1
fi
echo "no_unwinder: no unwinder, throw or personality routine in $map"
