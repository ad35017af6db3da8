#!/usr/bin/python3
"""Writes the tag-reading benchmark's corpus: COUNT MP3 files tagged by mutagen with ID3v2.3
Latin-1 frames and an ID3v1 tag. Every fourth file carries a 50-200 KB picture (APIC) and every
fourth other one 4-64 KB of padding; the rest have mutagen's usual padding.

Usage: /usr/bin/python3 scripts/make_bench_corpus.py OUT_DIR [COUNT]

Writes OUT_DIR/titles.tsv (file name, title) last, so its presence marks a finished corpus.
"""
import os
import random
import sys

from mutagen.id3 import (APIC, COMM, ID3, TALB, TCON, TDRC, TIT2, TPE1, TRCK, Encoding,
                         PictureType)

AUDIO = (b"\xff\xfb\x90\x64" + bytes(413)) * 40  # about 16 KB standing in for the audio


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: make_bench_corpus.py OUT_DIR [COUNT]")
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) == 3 else 2000
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20240101)
    picture_pool = rng.randbytes(200 * 1024)
    latin1 = Encoding.LATIN1
    rows = []
    for i in range(count):
        name = "track%04d.mp3" % i
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(AUDIO)
        title = "Title number %d of the corpus" % i
        tag = ID3()
        tag.add(TIT2(encoding=latin1, text=title))
        tag.add(TPE1(encoding=latin1, text="Artist %d" % (i % 97)))
        tag.add(TALB(encoding=latin1, text="Album %d" % (i % 31)))
        tag.add(TRCK(encoding=latin1, text="%d/20" % (i % 20 + 1)))
        tag.add(TDRC(encoding=latin1, text=str(1970 + i % 50)))
        tag.add(TCON(encoding=latin1, text="(%d)" % (i % 148)))
        tag.add(COMM(encoding=latin1, lang="eng", desc="", text="Comment %d" % i))
        padding = None
        if i % 4 == 0:
            size = rng.randint(50 * 1024, 200 * 1024)
            tag.add(APIC(encoding=latin1, mime="image/jpeg", type=PictureType.COVER_FRONT,
                         desc="", data=picture_pool[:size]))
        elif i % 4 == 1:
            padding = rng.randint(4 * 1024, 64 * 1024)
        tag.update_to_v23()
        tag.save(path, v1=2, v2_version=3,
                 padding=(lambda info, p=padding: p) if padding is not None else None)
        rows.append("%s\t%s" % (name, title))
    with open(os.path.join(folder, "titles.tsv"), "w", encoding="ascii") as f:
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
