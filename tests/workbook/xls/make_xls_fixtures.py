#!/usr/bin/python3
"""Writes the .xls test fixtures into tests/workbook/xls/fixtures/.

xls_xlwt_*.xls come from xlwt (a real BIFF8 writer). The others are built here
record by record, with a small compound-file writer, for what xlwt cannot
write: BIFF5 with a code page, SST strings cut by CONTINUE with a changed
compression flag, rich text and phonetic data, MULRK, RSTRING, FORMULA with
its STRING record, embedded chart substreams, encryption, old versions and
damaged files. Run it again after changing it and commit its outputs.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fixtures")

# ---------------------------------------------------------------- records

def rec(rtype, data=b""):
    return struct.pack("<HH", rtype, len(data)) + data

BOF, EOF, FILEPASS, CONTINUE, CODEPAGE, BOUNDSHEET = 0x0809, 0x000A, 0x002F, 0x003C, 0x0042, 0x0085
MULRK, MULBLANK, RSTRING, SST, LABELSST = 0x00BD, 0x00BE, 0x00D6, 0x00FC, 0x00FD
BLANK, NUMBER, LABEL, BOOLERR, STRING, RK, SHRFMLA, FORMULA = 0x0201, 0x0203, 0x0204, 0x0205, 0x0207, 0x027E, 0x04BC, 0x0006


def bof(version, kind):
    if version == 8:
        return rec(BOF, struct.pack("<HHHHII", 0x0600, kind, 0x0DBB, 0x07CC, 0, 6))
    return rec(BOF, struct.pack("<HHHH", 0x0500, kind, 0x0DBB, 0x07CC))


def cell_head(row, col, xf=15):
    return struct.pack("<HHH", row, col, xf)


def number(row, col, v):
    return rec(NUMBER, cell_head(row, col) + struct.pack("<d", v))


def rk_int(v, div100=False):
    return ((v << 2) | 2 | (1 if div100 else 0)) & 0xFFFFFFFF


def rk_float(v, div100=False):
    bits = struct.unpack("<Q", struct.pack("<d", v))[0]
    assert bits & 0x00000003FFFFFFFF == 0, "value does not fit an RK float"
    return (bits >> 32) | (1 if div100 else 0)


def rk(row, col, value):
    return rec(RK, cell_head(row, col) + struct.pack("<I", value))


def mulrk(row, first, values):
    body = struct.pack("<HH", row, first)
    for v in values:
        body += struct.pack("<HI", 15, v)
    return rec(MULRK, body + struct.pack("<H", first + len(values) - 1))


def u16str(text):
    """BIFF8 unicode string with a two-byte count, compressed when it can be."""
    try:
        raw = text.encode("latin-1")
        return struct.pack("<HB", len(text), 0) + raw
    except UnicodeEncodeError:
        raw = text.encode("utf-16-le")
        return struct.pack("<HB", len(raw) // 2, 1) + raw


def label8(row, col, text):
    return rec(LABEL, cell_head(row, col) + u16str(text))


def label5(row, col, raw):
    return rec(LABEL, cell_head(row, col) + struct.pack("<H", len(raw)) + raw)


def rstring8(row, col, text, runs):
    body = cell_head(row, col) + u16str(text) + struct.pack("<H", len(runs))
    for ich, ifnt in runs:
        body += struct.pack("<HH", ich, ifnt)
    return rec(RSTRING, body)


def rstring5(row, col, raw, runs):
    body = cell_head(row, col) + struct.pack("<H", len(raw)) + raw + struct.pack("<B", len(runs))
    for ich, ifnt in runs:
        body += struct.pack("<BB", ich, ifnt)
    return rec(RSTRING, body)


def labelsst(row, col, index):
    return rec(LABELSST, cell_head(row, col) + struct.pack("<I", index))


def boolerr(row, col, value, is_error):
    return rec(BOOLERR, cell_head(row, col) + struct.pack("<BB", value, 1 if is_error else 0))


FORMULA_TAIL = struct.pack("<HI", 0, 0) + struct.pack("<H", 3) + b"\x1e\x01\x00"  # flags, chn, =1


def formula_num(row, col, v):
    return rec(FORMULA, cell_head(row, col) + struct.pack("<d", v) + FORMULA_TAIL)


def formula_special(row, col, kind, value=0):
    result = struct.pack("<BBBBHH", kind, 0, value, 0, 0, 0xFFFF)
    return rec(FORMULA, cell_head(row, col) + result + FORMULA_TAIL)


def blank(row, col):
    return rec(BLANK, cell_head(row, col))


def mulblank(row, first, count):
    return rec(MULBLANK, struct.pack("<HH", row, first) + struct.pack("<H", 15) * count + struct.pack("<H", first + count - 1))


def boundsheet(version, name_bytes_or_text, visibility=0, sheet_type=0):
    head = struct.pack("<IBB", 0, visibility, sheet_type)
    if version == 8:
        text = name_bytes_or_text
        try:
            return rec(BOUNDSHEET, head + struct.pack("<BB", len(text), 0) + text.encode("latin-1"))
        except UnicodeEncodeError:
            raw = text.encode("utf-16-le")
            return rec(BOUNDSHEET, head + struct.pack("<BB", len(raw) // 2, 1) + raw)
    raw = name_bytes_or_text
    return rec(BOUNDSHEET, head + struct.pack("<B", len(raw)) + raw)


def workbook_stream(version, globals_before, sheets, globals_after=b"", sheet_bofs=None):
    """globals_before: records after the globals BOF and before the BOUNDSHEETs.
    sheets: list of (boundsheet record, substream bytes or None). The
    BOUNDSHEET offsets are filled in."""
    head = bof(version, 0x0005) + globals_before
    bs_total = sum(len(b) for b, _ in sheets)
    pos = len(head) + bs_total + len(globals_after) + len(rec(EOF))
    patched = b""
    bodies = b""
    for bs, body in sheets:
        if body is None:
            patched += bs
            continue
        patched += bs[:4] + struct.pack("<I", pos + len(bodies)) + bs[8:]
        bodies += body
    return head + patched + globals_after + rec(EOF) + bodies


def sheet(version, *records, kind=0x0010):
    return bof(version, kind) + b"".join(records) + rec(EOF)

# ---------------------------------------------------------------- compound file

ENDOFCHAIN, FREESECT, FATSECT = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD
SIGNATURE = bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1])


def dir_entry(name, etype, start, size, child=FREESECT, right=FREESECT):
    raw = (name + "\0").encode("utf-16-le") if name else b""
    e = raw.ljust(64, b"\0")
    e += struct.pack("<HBB", len(raw), etype, 1)  # colour black
    e += struct.pack("<III", FREESECT, right, child)
    e += b"\0" * 16 + struct.pack("<I", 0) + b"\0" * 16
    e += struct.pack("<IIH", start, size, 0) + b"\0" * 2
    assert len(e) == 128
    return e


def compound(streams, mutate_fat=None, mutate_dir=None):
    """A version-3 compound file (512-byte sectors) holding the given
    {name: bytes} streams in regular sectors (each padded to 4096 bytes, the
    mini-stream cutoff, so no mini stream is needed)."""
    names = list(streams)
    datas = []
    for n in names:
        d = streams[n]
        if len(d) < 4096:
            d = d + b"\0" * (4096 - len(d))
        datas.append(d)
    sectors_for = [(len(d) + 511) // 512 for d in datas]
    dir_sectors = (len(names) + 1 + 3) // 4
    data_sectors = dir_sectors + sum(sectors_for)
    fat_sectors = 1
    while fat_sectors * 128 < fat_sectors + data_sectors:
        fat_sectors += 1
    assert fat_sectors <= 109
    fat = [FATSECT] * fat_sectors
    first_dir = len(fat)
    for i in range(dir_sectors):
        fat.append(first_dir + i + 1 if i + 1 < dir_sectors else ENDOFCHAIN)
    starts = []
    for count in sectors_for:
        start = len(fat)
        starts.append(start)
        for i in range(count):
            fat.append(start + i + 1 if i + 1 < count else ENDOFCHAIN)
    if mutate_fat:
        mutate_fat(fat, starts)
    fat += [FREESECT] * (fat_sectors * 128 - len(fat))

    entries = [dir_entry("Root Entry", 5, ENDOFCHAIN, 0, child=1 if names else FREESECT)]
    for i, n in enumerate(names):
        right = i + 2 if i + 1 < len(names) else FREESECT
        entries.append(dir_entry(n, 2, starts[i], len(datas[i]), right=right))
    if mutate_dir:
        mutate_dir(entries)
    directory = b"".join(entries)
    directory += dir_entry("", 0, 0, 0) * (dir_sectors * 4 - len(entries))

    header = SIGNATURE + b"\0" * 16
    header += struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6
    header += struct.pack("<IIIIIIIII", 0, fat_sectors, first_dir, 0, 4096, ENDOFCHAIN, 0, ENDOFCHAIN, 0)
    difat = list(range(fat_sectors)) + [FREESECT] * (109 - fat_sectors)
    header += struct.pack("<109I", *difat)
    assert len(header) == 512
    body = struct.pack("<%dI" % len(fat), *fat) + directory
    for d, count in zip(datas, sectors_for):
        body += d.ljust(count * 512, b"\0")
    return header + body


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)

# ---------------------------------------------------------------- fixtures

def biff8_records():
    # Shared strings. Entry 1 starts compressed and goes on, in the CONTINUE
    # record, as two-byte characters (a changed compression flag). Entry 2 is
    # rich text whose runs fall in the CONTINUE. Entry 3 carries phonetic data.
    s0 = u16str("Sample")
    s1_head = struct.pack("<HB", 10, 0) + b"Quartz"          # 6 of 10 characters
    s1_tail = b"\x01" + "Ωμέγ".encode("utf-16-le")           # option byte: now wide
    s2 = struct.pack("<HBH", 8, 0x08, 2) + b"Feldspar"        # 2 runs follow
    s2_runs = struct.pack("<HHHH", 0, 1, 4, 2)
    phon = b"\x01\x00\x08\x00" + b"\xAA" * 8                  # 12 bytes of phonetic data
    s3 = struct.pack("<HBI", 5, 0x04, len(phon)) + b"Lithi" + phon
    s4 = u16str("")                                            # an empty text
    s5 = u16str("Ünïcødé ✓")
    # Entry 5's header ends a CONTINUE record, its characters open the next
    # one after an option byte; entry 6 opens a CONTINUE record itself (no
    # option byte before a string's header).
    s6_head = struct.pack("<HB", 4, 0)
    s6_chars = b"\x01" + "Ab✓d".encode("utf-16-le")
    sst_first = struct.pack("<II", 10, 7) + s0 + s1_head
    sst_cont = s1_tail + s2 + s2_runs[:4]
    sst_cont2 = s2_runs[4:] + s3 + s4 + s6_head
    sst = (rec(SST, sst_first) + rec(CONTINUE, sst_cont) + rec(CONTINUE, sst_cont2) +
           rec(CONTINUE, s6_chars) + rec(CONTINUE, s5))

    # A formula's long string result spread over STRING + CONTINUE, the
    # continuation switching to two-byte characters.
    long_head = struct.pack("<HB", 7, 0) + b"abc"
    long_tail = b"\x01" + "déf✓".encode("utf-16-le")
    chart = bof(8, 0x0020) + number(0, 0, 99.0) + rec(EOF)  # an embedded chart's substream
    data = sheet(
        8,
        labelsst(0, 0, 0), labelsst(0, 1, 1), labelsst(0, 2, 2), labelsst(0, 3, 3),
        labelsst(0, 4, 4), labelsst(0, 5, 5), labelsst(0, 6, 77), labelsst(0, 7, 6),
        number(1, 0, 1.5), rk(1, 1, rk_int(-42)), rk(1, 2, rk_int(1234, True)),
        rk(1, 3, rk_float(0.5)), rk(1, 4, rk_float(2.5, True)),
        mulrk(2, 1, [rk_int(7), rk_int(-3, True), rk_float(-1.75)]),
        label8(3, 0, "Label text"), label8(3, 1, "Ελληνικά"), label8(3, 2, ""),
        rstring8(3, 3, "Rich label", [(0, 1), (4, 2)]),
        formula_num(4, 0, 0.25),
        formula_special(4, 1, 0), rec(SHRFMLA, b"\0" * 10), rec(STRING, u16str("from formula")),
        formula_special(4, 2, 1, 1), formula_special(4, 3, 2, 0x07), formula_special(4, 4, 3),
        formula_special(4, 5, 0), rec(STRING, long_head), rec(CONTINUE, long_tail),
        formula_special(4, 6, 0), number(4, 7, 8.0),   # STRING missing: the formula has no text
        boolerr(5, 0, 1, False), boolerr(5, 1, 0, False),
        boolerr(5, 2, 0x00, True), boolerr(5, 3, 0x07, True), boolerr(5, 4, 0x0F, True),
        boolerr(5, 5, 0x17, True), boolerr(5, 6, 0x1D, True), boolerr(5, 7, 0x24, True),
        boolerr(5, 8, 0x2A, True), boolerr(5, 9, 0x63, True),
        blank(6, 0), mulblank(6, 1, 3), number(6, 300, 5.0),
        chart,
        number(7, 0, 3.0),
    )
    empty = sheet(8)
    stream = workbook_stream(8, rec(CODEPAGE, struct.pack("<H", 1200)), [
        (boundsheet(8, "Data"), data),
        (boundsheet(8, "Chart1", sheet_type=2), sheet(8, kind=0x0020)),
        (boundsheet(8, "Hidden", visibility=1), empty),
        (boundsheet(8, "Macro1", sheet_type=1), sheet(8, kind=0x0040)),
        (boundsheet(8, "Очень скрытый", visibility=2), empty),
    ], globals_after=sst)
    return stream


def biff5(codepage, sheet_name, texts):
    label_a, rich_b, string_c = texts
    data = sheet(
        5,
        label5(0, 0, label_a), rstring5(0, 1, rich_b, [(0, 1), (1, 2)]),
        number(1, 0, 2.5), rk(1, 1, rk_int(10)), mulrk(1, 2, [rk_int(1), rk_int(2)]),
        formula_special(2, 0, 0), rec(STRING, struct.pack("<H", len(string_c)) + string_c),
        formula_num(2, 1, -0.125), formula_special(2, 2, 1, 0), formula_special(2, 3, 2, 0x2A),
        boolerr(3, 0, 1, False),
    )
    return workbook_stream(5, rec(CODEPAGE, struct.pack("<H", codepage)), [
        (boundsheet(5, sheet_name), data),
        (boundsheet(5, b"Other", visibility=1), sheet(5, number(0, 0, 1.0))),
    ])


def main():
    os.makedirs(OUT, exist_ok=True)

    # --- from a real writer
    import xlwt
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Samples")
    header = ["Sample", "Q", "F", "L"]
    for c, h in enumerate(header):
        ws.write(0, c, h)
    rows = [("A-1", 0.5, 0.25, 0.25), ("Ärö", 12, -3.5, 1e-7), ("A-1", 100000, 0.1, 2 ** 40)]
    for r, row in enumerate(rows, start=1):
        for c, v in enumerate(row):
            ws.write(r, c, v)
    ws.write(5, 0, True)
    ws.write(5, 1, "")
    hidden = wb.add_sheet("Hidden sheet")
    hidden.visibility = 1
    hidden.write(0, 0, "x")
    many = wb.add_sheet("Many strings")
    # Enough distinct strings that xlwt spreads its SST over CONTINUE records,
    # with wide strings among them.
    for i in range(1500):
        many.write(i, 0, "string number %04d" % i)
        many.write(i, 1, "строка %04d" % i)
    wb.save(os.path.join(OUT, "xls_xlwt_basic.xls"))

    # --- built here
    write("xls_biff8_records.xls", compound({"Workbook": biff8_records()}))
    write("xls_raw_biff8.xls", biff8_records())
    write("xls_biff5_cp1251.xls", compound({"Book": biff5(
        1251, "Данные".encode("cp1251"),
        ("Кварц".encode("cp1251"), "Полевой шпат".encode("cp1251"), "Обломки".encode("cp1251")))}))
    write("xls_biff5_cp1252.xls", compound({"Book": biff5(
        1252, "Données".encode("cp1252"),
        ("Quartz €".encode("cp1252"), "Feldspath œ".encode("cp1252"), "«Lithique»".encode("cp1252")))}))

    ok = biff8_records()
    encrypted = bof(8, 5) + rec(FILEPASS, struct.pack("<HHH", 1, 1, 1) + b"\0" * 48) + ok[20:]
    write("xls_encrypted.xls", compound({"Workbook": encrypted}))
    write("xls_encrypted_package.xls", compound({"EncryptionInfo": b"\4\0\4\0" + b"\0" * 100,
                                                 "EncryptedPackage": b"\0" * 5000}))
    write("xls_biff4.xls", rec(0x0409, struct.pack("<HHH", 0, 0x0100, 0)) + rec(EOF))
    write("xls_biff3.xls", rec(0x0209, struct.pack("<HHH", 0, 0x0010, 0)) + rec(EOF))
    write("xls_biff4_in_compound.xls", compound({"Book": rec(BOF, struct.pack("<HHHH", 0x0400, 5, 0, 0)) + rec(EOF)}))
    write("xls_unknown_version.xls", compound({"Workbook": rec(BOF, struct.pack("<HHHH", 0x0700, 5, 0, 0)) + rec(EOF)}))
    write("xls_no_workbook_stream.xls", compound({"WordDocument": b"\xec\xa5" + b"\0" * 600}))
    # A BIFF stream whose last record claims more bytes than remain.
    write("xls_record_overrun.xls", compound({"Workbook": bof(8, 5) + boundsheet(8, "S") + struct.pack("<HH", NUMBER, 0xFFFF) + b"\1" * 10}))
    # Sheet offsets outside the stream or not at a BOF record.
    bad_offsets = bof(8, 5) + boundsheet(8, "Far")[:4] + struct.pack("<I", 0x7FFFFFF0) + boundsheet(8, "Far")[8:]
    bad_offsets += boundsheet(8, "Askew")[:4] + struct.pack("<I", 3) + boundsheet(8, "Askew")[8:] + rec(EOF)
    write("xls_bad_sheet_offset.xls", compound({"Workbook": bad_offsets}))
    # An SST that claims four billion strings but holds two.
    big = rec(SST, struct.pack("<II", 0xFFFFFFFF, 0xFFFFFFFF) + u16str("one") + u16str("two"))
    write("xls_sst_count_lies.xls", compound({"Workbook": workbook_stream(
        8, b"", [(boundsheet(8, "S"), sheet(8, labelsst(0, 0, 0), labelsst(0, 1, 1), labelsst(0, 2, 2)))],
        globals_after=big)}))

    good = compound({"Workbook": ok})
    write("xls_truncated.xls", good[: len(good) // 2])
    write("xls_garbage_after_header.xls", good[:512] + bytes((i * 7919 + 13) & 0xFF for i in range(6000)))

    def cycle(fat, starts):
        # The workbook stream's second sector leads back to its first.
        fat[starts[0] + 1] = starts[0]

    def cycle_after_end(fat, starts):
        # The chain runs on past the stream's size and loops there.
        s = starts[0]
        end = next(i for i in range(s, len(fat)) if fat[i] == ENDOFCHAIN)
        fat[end] = s

    def beyond(fat, starts):
        fat[starts[0] + 1] = 0x00FFFFFF

    def into_fat(fat, starts):
        fat[starts[0]] = 0  # points at the FAT sector itself

    def dir_cycle(fat, starts):
        first_dir = fat.index(ENDOFCHAIN)  # the directory's one sector
        fat[first_dir] = first_dir

    def sibling_loop(entries):
        # The stream's right sibling is the stream itself.
        entries[1] = entries[1][:68] + struct.pack("<I", 1) + entries[1][72:]

    write("xls_fat_cycle.xls", compound({"Workbook": ok}, cycle))
    write("xls_dir_chain_cycle.xls", compound({"Workbook": ok}, dir_cycle))
    write("xls_dir_sibling_loop.xls", compound({"Workbook": ok, "Other": b"x"}, mutate_dir=sibling_loop))
    write("xls_fat_cycle_after_end.xls", compound({"Workbook": ok}, cycle_after_end))
    write("xls_fat_beyond_file.xls", compound({"Workbook": ok}, beyond))
    write("xls_fat_into_fat.xls", compound({"Workbook": ok}, into_fat))

    # Rows written bottom-up (the table is the same as in order), and a bare
    # stream whose BOF is followed by nothing but zeros.
    rows = [[label8(0, 0, "Q"), label8(0, 1, "F")], [number(1, 0, 0.5), number(1, 1, 0.25)],
            [number(2, 0, 0.1)], [number(4, 1, 0.75), rk(4, 0, rk_int(2))]]
    write("xls_rows_in_order.xls", compound({"Workbook": workbook_stream(
        8, b"", [(boundsheet(8, "R"), sheet(8, *[r for row in rows for r in row]))])}))
    write("xls_rows_bottom_up.xls", compound({"Workbook": workbook_stream(
        8, b"", [(boundsheet(8, "R"), sheet(8, *[r for row in reversed(rows) for r in row]))])}))
    write("xls_bare_zeros.xls", bof(8, 5) + b"\0" * 4096)
    return 0


if __name__ == "__main__":
    sys.exit(main())
