#!/usr/bin/python3
"""Tagged MP3 files written by a real tagger (mutagen): silent MPEG frames standing in for the
audio, an ID3v2.3 tag of Latin-1 text frames and an ID3v1.1 tag made from it. The one writer of
the demo's songs, the unit tests' cross-check files and the benchmark's corpus.

Usage: /usr/bin/python3 scripts/tagged_mp3.py FILE TITLE ARTIST ALBUM YEAR [TRACK [GENRE]]
"""
import sys

from mutagen.id3 import (APIC, COMM, ID3, TALB, TCON, TDRC, TIT2, TPE1, TRCK, Encoding,
                         PictureType)


def silent_audio(frames):
    """MPEG audio frames (a header and a zeroed body each) standing in for the audio."""
    return b"".join(b"\xff\xfb\x90\x64" + bytes(413) for _ in range(frames))


def write_tagged_mp3(path, title, artist, album, year, audio_frames=8, track=None, genre=None,
                     comment=None, picture=None, padding=None):
    """Writes the file: the audio, then the tags. picture: the bytes of a front cover (APIC);
    padding: the bytes of padding after the ID3v2 frames (mutagen's own choice when None)."""
    with open(path, "wb") as f:
        f.write(silent_audio(audio_frames))
    latin1 = Encoding.LATIN1
    tag = ID3()
    tag.add(TIT2(encoding=latin1, text=title))
    tag.add(TPE1(encoding=latin1, text=artist))
    tag.add(TALB(encoding=latin1, text=album))
    tag.add(TDRC(encoding=latin1, text=year))
    if track is not None:
        tag.add(TRCK(encoding=latin1, text=track))
    if genre is not None:
        tag.add(TCON(encoding=latin1, text=genre))
    if comment is not None:
        tag.add(COMM(encoding=latin1, lang="eng", desc="", text=comment))
    if picture is not None:
        tag.add(APIC(encoding=latin1, mime="image/jpeg", type=PictureType.COVER_FRONT,
                     desc="", data=picture))
    tag.update_to_v23()  # TDRC becomes TYER
    tag.save(path, v1=2, v2_version=3,
             padding=(lambda info: padding) if padding is not None else None)


def main():
    if len(sys.argv) not in range(6, 9):
        sys.exit("usage: tagged_mp3.py FILE TITLE ARTIST ALBUM YEAR [TRACK [GENRE]]")
    path, title, artist, album, year = sys.argv[1:6]
    extra = sys.argv[6:] + [None, None]
    write_tagged_mp3(path, title, artist, album, year, track=extra[0], genre=extra[1])


if __name__ == "__main__":
    main()
