#!/usr/bin/env python3
"""Writes a ZIP of a folder that is the same bytes wherever and whenever it is made.

usage: make_zip.py FOLDER ARCHIVE [TOP]

Every file under FOLDER goes in, under TOP/ when given, in byte order of its path; each entry
gets the same time stamp (1 January 1980, the first the format knows, unless SOURCE_DATE_EPOCH
names another), the same permissions (0644, 0755 for .exe, .TBP and scripts) and the same
compression, and no extra fields.
"""
import os
import sys
import time
import zipfile


def entry_time():
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if not epoch:
        return (1980, 1, 1, 0, 0, 0)
    stamp = time.gmtime(max(int(epoch), 315532800))  # not before 1980
    return stamp[:6]


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    folder, archive = sys.argv[1], sys.argv[2]
    top = sys.argv[3].strip("/") + "/" if len(sys.argv) == 4 else ""
    paths = []
    for base, _, files in os.walk(folder):
        for name in files:
            full = os.path.join(base, name)
            paths.append(os.path.relpath(full, folder).replace(os.sep, "/"))
    paths.sort(key=lambda p: p.encode("utf-8"))
    when = entry_time()
    with zipfile.ZipFile(archive + ".part", "w") as zip_file:
        for path in paths:
            info = zipfile.ZipInfo(top + path, date_time=when)
            info.compress_type = zipfile.ZIP_DEFLATED
            executable = path.lower().endswith((".exe", ".tbp", ".sh"))
            info.external_attr = (0o100755 if executable else 0o100644) << 16
            info.create_system = 3  # Unix, so the permissions above are read back
            with open(os.path.join(folder, path), "rb") as source:
                zip_file.writestr(info, source.read(), compresslevel=9)
    os.replace(archive + ".part", archive)


if __name__ == "__main__":
    main()
