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

from tagged_mp3 import write_tagged_mp3


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: make_bench_corpus.py OUT_DIR [COUNT]")
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) == 3 else 2000
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20240101)
    picture_pool = rng.randbytes(200 * 1024)
    rows = []
    for i in range(count):
        name = "track%04d.mp3" % i
        path = os.path.join(folder, name)
        title = "Title number %d of the corpus" % i
        picture = padding = None
        if i % 4 == 0:
            picture = picture_pool[:rng.randint(50 * 1024, 200 * 1024)]
        elif i % 4 == 1:
            padding = rng.randint(4 * 1024, 64 * 1024)
        # About 16 KB of audio.
        write_tagged_mp3(path, title, "Artist %d" % (i % 97), "Album %d" % (i % 31),
                         str(1970 + i % 50), audio_frames=40, track="%d/20" % (i % 20 + 1),
                         genre="(%d)" % (i % 148), comment="Comment %d" % i, picture=picture,
                         padding=padding)
        rows.append("%s\t%s" % (name, title))
    with open(os.path.join(folder, "titles.tsv"), "w", encoding="ascii") as f:
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
