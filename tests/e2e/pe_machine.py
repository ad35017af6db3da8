#!/usr/bin/env python3
"""Copies a PE file with the machine in its COFF header set for the other x86 bitness.

usage: pe_machine.py SOURCE TARGET BITS     (BITS: 32 gives i386, 64 gives x86-64)

Only the header's machine field changes: enough for a host that reads the header before it
loads the file (the rest still belongs to the first bitness).
"""
import struct
import sys

MACHINES = {"32": 0x014C, "64": 0x8664}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in MACHINES:
        sys.exit(__doc__)
    data = bytearray(open(sys.argv[1], "rb").read())
    pe_offset = struct.unpack_from("<I", data, 0x3C)[0]
    struct.pack_into("<H", data, pe_offset + 4, MACHINES[sys.argv[3]])
    open(sys.argv[2], "wb").write(data)


if __name__ == "__main__":
    main()
