#!/usr/bin/python3
"""Writes MP3 files tagged by mutagen (ID3v2.3 Latin-1 frames and an ID3v1.1 tag) into a folder,
and a manifest of what each tag holds, for the native cross-check of the tag readers.

Usage: /usr/bin/python3 scripts/make_tagged_mp3.py OUT_DIR

The manifest, OUT_DIR/manifest.tsv, has one line per file and tag version:
  file <TAB> version (1 or 2) <TAB> title <TAB> artist <TAB> album <TAB> year
with every text hex-encoded (its Latin-1 bytes). The version-2 texts are what was set; the
version-1 texts are what mutagen itself reads back from the ID3v1 tag it wrote.
"""
import os
import sys

from mutagen.id3 import ParseID3v1

from tagged_mp3 import write_tagged_mp3

CASES = [
    # name, title, artist, album, year, extras
    ("plain", "Song", "Band", "Record", "1999", {}),
    ("latin1", "Caf\u00e9 au lait", "Bj\u00f6rk", "D\u00e9but", "1993", {}),
    ("long", "A title that is well over thirty bytes long", "An artist with a long name too",
     "Album", "2005", {}),
    ("picture", "Pictured", "Painter", "Gallery", "2010",
     {"picture": 120_000}),
    ("padded", "Padded", "Spacer", "Roomy", "2020", {"padding": 4000}),
    ("trackgenre", "Numbered", "Counter", "Series", "1987",
     {"track": "4/12", "genre": "Rock", "comment": "Nice"}),
    ("nopadding", "Tight", "Squeezed", "Packed", "2001", {"padding": 0}),
]


def hexed(text):
    return text.encode("latin-1").hex()


def v1_text(value):
    # ParseID3v1 yields frames; take the frame's first text.
    return str(value.text[0]) if value is not None else ""


def write_case(folder, case):
    name, title, artist, album, year, extras = case
    path = os.path.join(folder, name + ".mp3")
    picture = os.urandom(extras["picture"]) if "picture" in extras else None
    write_tagged_mp3(path, title, artist, album, year, track=extras.get("track"),
                     genre=extras.get("genre"), comment=extras.get("comment"), picture=picture,
                     padding=extras.get("padding"))

    with open(path, "rb") as f:
        f.seek(-128, os.SEEK_END)
        v1 = ParseID3v1(f.read(128))
    lines = [
        "\t".join([name + ".mp3", "2", hexed(title), hexed(artist), hexed(album), hexed(year)]),
        "\t".join([name + ".mp3", "1", hexed(v1_text(v1.get("TIT2"))),
                   hexed(v1_text(v1.get("TPE1"))), hexed(v1_text(v1.get("TALB"))),
                   hexed(v1_text(v1.get("TDRC")))]),
    ]
    return lines


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_tagged_mp3.py OUT_DIR")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    lines = []
    for case in CASES:
        lines += write_case(folder, case)
    with open(os.path.join(folder, "manifest.tsv"), "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
