#!/usr/bin/python3
"""Writes seeds for fuzz_xlsx_parts from .xlsx workbooks: one file per part
the target knows, holding the byte that chooses the part and then the part's
XML as the workbook has it.

    extract_xlsx_parts.py OUT_DIR FILE.xlsx...

Files that are no readable zip are skipped quietly; this only makes seeds.
"""
import os
import sys
import zipfile

# The order of the target's parts (xlsx_parts_fuzzer.cpp, parts()).
PARTS = ['xl/worksheets/sheet1.xml', 'xl/sharedStrings.xml', 'xl/workbook.xml', 'xl/_rels/workbook.xml.rels',
         '_rels/.rels', '[Content_Types].xml', 'xl/worksheets/sheet2.xml']


def choice(name):
    if name in PARTS:
        return PARTS.index(name)
    if name.startswith('xl/worksheets/') and name.endswith('.xml'):
        return 0  # any other worksheet is fuzzed as the first sheet
    return None


def main():
    out = sys.argv[1]
    for path in sys.argv[2:]:
        try:
            with zipfile.ZipFile(path) as z:
                for info in z.infolist():
                    c = choice(info.filename)
                    if c is None or info.file_size > 200000:
                        continue
                    seed = os.path.join(out, '%s-%d-%s' % (os.path.basename(path), c,
                                                           info.filename.replace('/', '_')))
                    with open(seed, 'wb') as f:
                        f.write(bytes([c]) + z.read(info))
        except (zipfile.BadZipFile, OSError, RuntimeError, NotImplementedError, EOFError):
            continue


if __name__ == '__main__':
    main()
