#!/usr/bin/python3
"""Writes the bare BIFF record stream ("Workbook" or "Book") of each .xls
given as a seed for fuzz_xls: the reader takes a bare BIFF stream as well as
a compound file, so mutations then reach the records instead of mostly
breaking the compound file around them.

    extract_biff_streams.py OUT_DIR FILE.xls...

Files it cannot take apart (damaged, or needing FAT sectors beyond the
header's 109) are skipped quietly; this only makes seeds.
"""
import os
import struct
import sys

END, FREE = 0xFFFFFFFE, 0xFFFFFFFF


def chain(table, start, limit):
    out, seen = [], set()
    while start < len(table) and start not in seen and len(out) < limit:
        seen.add(start)
        out.append(start)
        start = table[start]
    return out


def extract(data):
    if data[:8] != bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1]):
        return None
    ssz = 1 << struct.unpack_from("<H", data, 30)[0]
    mssz = 1 << struct.unpack_from("<H", data, 32)[0]
    nfat, first_dir = struct.unpack_from("<II", data, 44)
    cutoff, first_mini = struct.unpack_from("<II", data, 56)[0], struct.unpack_from("<I", data, 60)[0]
    difat = [s for s in struct.unpack_from("<109I", data, 76)[:nfat] if s < END]

    def sector(i):
        off = (i + 1) * ssz
        return data[off:off + ssz]

    fat = []
    for s in difat:
        fat += struct.unpack("<%dI" % (ssz // 4), sector(s).ljust(ssz, b"\0"))
    limit = len(data) // ssz + 1
    directory = b"".join(sector(s) for s in chain(fat, first_dir, limit))
    entries = [directory[i:i + 128] for i in range(0, len(directory) - 127, 128)]
    if not entries:
        return None
    root_start, _ = struct.unpack_from("<II", entries[0], 116)
    mini = b"".join(sector(s) for s in chain(fat, root_start, limit))
    minifat = []
    for s in chain(fat, first_mini, limit):
        minifat += struct.unpack("<%dI" % (ssz // 4), sector(s).ljust(ssz, b"\0"))
    for e in entries:
        nlen = struct.unpack_from("<H", e, 64)[0]
        name = e[:max(0, nlen - 2)].decode("utf-16-le", "replace").lower()
        if e[66] != 2 or name not in ("workbook", "book"):
            continue
        start, size = struct.unpack_from("<II", e, 116)
        if size < cutoff:
            parts = [mini[s * mssz:(s + 1) * mssz] for s in chain(minifat, start, len(mini) // mssz + 1)]
        else:
            parts = [sector(s) for s in chain(fat, start, limit)]
        return b"".join(parts)[:size]
    return None


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for path in sys.argv[2:]:
        try:
            with open(path, "rb") as f:
                stream = extract(f.read())
        except Exception:
            continue
        if stream and stream[:1] == b"\x09":
            with open(os.path.join(out, "biff-" + os.path.basename(path)), "wb") as f:
                f.write(stream)
    return 0


if __name__ == "__main__":
    sys.exit(main())
