#!/usr/bin/env bash
# The naming rule (.clang-tidy in the root) over every source the native tree compiles and the
# project headers they include. $1: the source root, $2: the native build folder (its
# compile_commands.json). Prints each finding; exits 1 when there is one.
set -euo pipefail
root=$1
build=$2
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
if [ -z "$tidy" ]; then
  echo "naming: clang-tidy not found (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
db=$(mktemp -d)
trap 'rm -rf "$db"' EXIT
# GCC's precompiled headers mean nothing to clang. Each one becomes a clang precompiled header,
# made once with the flags of the first source that uses it: GoogleTest's headers are most of
# what clang-tidy parses in a test source, and are then parsed once, not once per source.
clang=$(command -v clang++-14 || command -v clang++ || true)
python3 - "$build/compile_commands.json" "$db" "$clang" <<'PY'
import json, shlex, subprocess, sys
source, db, clang = sys.argv[1], sys.argv[2], sys.argv[3]
entries = json.load(open(source))
made = {}  # GCC's header -> clang's, or None where clang could not make it
for entry in entries:
    args = [a for a in shlex.split(entry["command"]) if a != "-Winvalid-pch"]
    at = next((i for i in range(len(args) - 1)
               if args[i] == "-include" and args[i + 1].endswith("cmake_pch.hxx")), None)
    if at is not None:
        header = args[at + 1]
        del args[at:at + 2]
        if header not in made:
            made[header] = None
            if clang:
                wrapper, pch = f"{db}/{len(made)}.hpp", f"{db}/{len(made)}.pch"
                open(wrapper, "w").write(f'#include "{header}"\n')
                flags = [a for a in args[1:args.index("-o")] if a != "-c"]
                if subprocess.run([clang, *flags, "-x", "c++-header", wrapper, "-o", pch],
                                  cwd=entry["directory"], capture_output=True).returncode == 0:
                    made[header] = pch
        # Without clang's header the source is read as it stands: it includes what it uses.
        if made[header]:
            args[1:1] = ["-include-pch", made[header]]
    entry["command"] = shlex.join(args)
json.dump(entries, open(f"{db}/compile_commands.json", "w"), indent=1)
PY
# lyric_test.cpp is left out: clang-tidy 14 crashes on its Windows-1251 literals (its headers are
# checked through the sources that include them).
sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$db/compile_commands.json" |
  grep -v -e '/cmake_pch' -e '/tests/unit/lyric_test\.cpp$' | sort -u >"$db/files"
status=0
xargs -P2 -n4 "$tidy" -p "$db" --quiet <"$db/files" >"$db/out" 2>"$db/err" || status=$?
# The findings, once each (a header is read by many sources).
grep -E '^[^ ].*: (warning|error): ' "$db/out" | sed "s|^$root/||" | sort -u || true
if [ "$status" -ne 0 ]; then
  grep -v -E '^[0-9]+ (warning|error)s? (generated|treated)|^Suppressed|^Use -header-filter|^$' \
    "$db/err" >&2 || true
  exit 1
fi
