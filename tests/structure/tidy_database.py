"""A build tree's compile database as clang-tidy reads it (tests/structure/tidy.sh).

tidy_database.py SOURCE_DB OUT_FOLDER CLANG [CROSS_TARGET]

Writes OUT_FOLDER/compile_commands.json, one entry per C++ source (a source that two targets
compile is read once, with the first one's flags), and OUT_FOLDER/files, the sources. GCC's precompiled
headers mean nothing to clang: each one becomes a clang precompiled header, made once with the
flags of the first source that uses it (GoogleTest's headers are most of what clang-tidy parses
in a test source, and are then parsed once, not once per source).

With CROSS_TARGET (x86_64-w64-mingw32, i686-w64-mingw32) the commands are MinGW g++'s: clang
gets the target and g++'s own C++ and MinGW headers in place of the build machine's, and the
flags only GCC knows are dropped.
"""
import json
import os
import re
import shlex
import subprocess
import sys

# Flags of g++ that clang does not take (or would warn about, and clang-tidy's warnings fail).
GCC_ONLY = {"-Winvalid-pch", "-fno-keep-inline-dllexport"}


def gcc_include_dirs(compiler):
    """g++'s <...> search list less its own folder of compiler headers (clang brings its own)."""
    listing = subprocess.run([compiler, "-E", "-x", "c++", "-", "-v"], stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, check=True).stderr
    inside = listing.split("#include <...> search starts here:\n", 1)[1]
    dirs = [os.path.normpath(line.strip()) for line in inside.split("End of search list.")[0]
            .splitlines()]
    return [d for d in dirs if not re.search(r"/lib/gcc/[^/]+/[^/]+/include(-fixed)?$", d)]


def main():
    source, out, clang = sys.argv[1], sys.argv[2], sys.argv[3]
    target = sys.argv[4] if len(sys.argv) > 4 else None
    entries, seen = [], set()
    for entry in json.load(open(source)):
        if entry["file"].endswith((".cpp", ".cxx")) and entry["file"] not in seen:
            seen.add(entry["file"])
            entries.append(entry)
    cross = {}  # g++ -> clang's flags in its place
    made = {}  # GCC's header -> clang's, or None where clang could not make it
    for entry in entries:
        args = [a for a in shlex.split(entry["command"]) if a not in GCC_ONLY]
        if target:
            if args[0] not in cross:
                cross[args[0]] = [f"--target={target}", "-nostdlibinc"] + [
                    f"-isystem{d}" for d in gcc_include_dirs(args[0])]
            args[1:1] = cross[args[0]]
        at = next((i for i in range(len(args) - 1)
                   if args[i] == "-include" and args[i + 1].endswith("cmake_pch.hxx")), None)
        if at is not None:
            header = args[at + 1]
            del args[at:at + 2]
            if header not in made:
                made[header] = None
                if clang:
                    wrapper, pch = f"{out}/{len(made)}.hpp", f"{out}/{len(made)}.pch"
                    open(wrapper, "w").write(f'#include "{header}"\n')
                    flags = [a for a in args[1:args.index("-o")] if a != "-c"]
                    if subprocess.run([clang, *flags, "-x", "c++-header", wrapper, "-o", pch],
                                      cwd=entry["directory"], capture_output=True).returncode == 0:
                        made[header] = pch
            # Without clang's header the source is read as it stands: it includes what it uses.
            if made[header]:
                args[1:1] = ["-include-pch", made[header]]
        entry["command"] = shlex.join(args)
    json.dump(entries, open(f"{out}/compile_commands.json", "w"), indent=1)
    with open(f"{out}/files", "w") as files:
        files.writelines(f"{entry['file']}\n" for entry in entries)


main()
