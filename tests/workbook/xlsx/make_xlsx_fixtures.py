#!/usr/bin/python3
"""Writes the .xlsx fixtures of the workbook reader's tests into fixtures/.

Each workbook shows one case. They are built from hand-written XML zipped
with the standard library, so that cases no spreadsheet program writes on
request (rich text with phonetic runs, absolute relationship targets, the
Strict namespace, rows and cells without references, formulas without a
cached value, hostile XML) are exactly what the file holds.

Run:  /usr/bin/python3 tests/workbook/xlsx/make_xlsx_fixtures.py   (Debian python3-openpyxl/python3-xlwt)
"""
import io
import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, 'fixtures')

MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PKG_REL = 'http://schemas.openxmlformats.org/package/2006/relationships'
STRICT_MAIN = 'http://purl.oclc.org/ooxml/spreadsheetml/main'
STRICT_REL = 'http://purl.oclc.org/ooxml/officeDocument/relationships'

DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'


def sheet_xml(rows, ns=MAIN, dimension=None):
    """rows: list of raw <row> XML strings (or a whole sheetData body)."""
    dim = '<dimension ref="%s"/>' % dimension if dimension else ''
    return (DECL + '<worksheet xmlns="%s" xmlns:r="%s">%s<sheetData>%s</sheetData>'
            '<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>'
            '</worksheet>' % (ns, REL if ns == MAIN else STRICT_REL, dim, ''.join(rows)))


def sst_xml(items, ns=MAIN):
    body = ''.join(i if i.startswith('<si>') else '<si><t xml:space="preserve">%s</t></si>' % i
                   for i in items)
    return DECL + '<sst xmlns="%s" count="%d" uniqueCount="%d">%s</sst>' % (ns, len(items), len(items), body)


def package(name, sheets, sst=None, strict=False, absolute=False, date1904=False,
            extra_parts=None, skip_root_rels=False):
    """sheets: list of dicts with name, xml (None for no part), state, kind
    ('worksheet' or 'chartsheet'), rid (False for no r:id)."""
    ns, rel = (STRICT_MAIN, STRICT_REL) if strict else (MAIN, REL)
    office = (STRICT_REL if strict else REL) + '/officeDocument'
    parts = {}
    wb_rels = []
    sheet_entries = []
    for i, s in enumerate(sheets, 1):
        kind = s.get('kind', 'worksheet')
        folder = 'chartsheets' if kind == 'chartsheet' else 'worksheets'
        part = 'xl/%s/sheet%d.xml' % (folder, i)
        target = ('/' + part) if absolute else '%s/sheet%d.xml' % (folder, i)
        rid = 'rId%d' % i
        if s.get('xml') is not None:
            parts[part] = s['xml']
        wb_rels.append('<Relationship Id="%s" Type="%s/%s" Target="%s"/>' % (rid, rel, kind, target))
        state = ' state="%s"' % s['state'] if s.get('state') else ''
        rattr = '' if s.get('rid') is False else ' r:id="%s"' % rid
        sheet_entries.append('<sheet name="%s" sheetId="%d"%s%s/>' % (s['name'], i, state, rattr))
    if sst is not None:
        parts['xl/sharedStrings.xml'] = sst_xml(sst, ns)
        wb_rels.append('<Relationship Id="rIdS" Type="%s/sharedStrings" Target="%s"/>'
                       % (rel, '/xl/sharedStrings.xml' if absolute else 'sharedStrings.xml'))
    pr = '<workbookPr date1904="1"/>' if date1904 else '<workbookPr/>'
    parts['xl/workbook.xml'] = (DECL + '<workbook xmlns="%s" xmlns:r="%s">%s<sheets>%s</sheets></workbook>'
                                % (ns, rel, pr, ''.join(sheet_entries)))
    parts['xl/_rels/workbook.xml.rels'] = (DECL + '<Relationships xmlns="%s">%s</Relationships>'
                                           % (PKG_REL, ''.join(wb_rels)))
    if not skip_root_rels:
        parts['_rels/.rels'] = (DECL + '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s" '
                                'Target="%s"/></Relationships>'
                                % (PKG_REL, office, '/xl/workbook.xml' if absolute else 'xl/workbook.xml'))
    parts['[Content_Types].xml'] = (
        DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>')
    parts.update(extra_parts or {})
    write(name, parts)


def write(name, parts):
    with zipfile.ZipFile(os.path.join(OUT, name), 'w', zipfile.ZIP_DEFLATED) as z:
        for part, text in parts.items():
            z.writestr(part, text.encode('utf-8') if isinstance(text, str) else text)


def row(r, cells):
    return '<row r="%d">%s</row>' % (r, ''.join(cells))


def n(ref, v):
    return '<c r="%s"><v>%s</v></c>' % (ref, v)


def s(ref, i):
    return '<c r="%s" t="s"><v>%d</v></c>' % (ref, i)


def main():
    os.makedirs(OUT, exist_ok=True)

    # Sheet listing: hidden, very hidden, a chart sheet, an entry whose part is
    # missing and one without a relationship id.
    one = sheet_xml([row(1, [s('A1', 0)]), row(2, [n('A2', 1)])])
    package('sheets.xlsx', [
        {'name': 'Data', 'xml': one},
        {'name': 'Hidden', 'xml': one, 'state': 'hidden'},
        {'name': 'Chart', 'xml': DECL + '<chartsheet xmlns="%s"/>' % MAIN, 'kind': 'chartsheet'},
        {'name': 'Very hidden', 'xml': one, 'state': 'veryHidden'},
        {'name': 'Gone', 'xml': None},
        {'name': 'No id', 'xml': one, 'rid': False},
        {'name': 'Notes &amp; more', 'xml': one},
    ], sst=['Q'])

    # A small table of shared strings and numbers.
    package('basic.xlsx', [{'name': 'Data', 'xml': sheet_xml([
        row(1, [s('A1', 0), s('B1', 1), s('C1', 2), s('D1', 3)]),
        row(2, [n('A2', '0.3'), n('B2', '0.3'), n('C2', '0.4'), s('D2', 4)]),
        row(3, [n('A3', '0.1'), n('B3', '0.6'), n('C3', '0.3'), s('D3', 5)]),
        row(4, [n('A4', '1.5E-3'), n('B4', '0.33299899699097293'), n('C4', '-12'), s('D4', 4)]),
    ], dimension='A1:D4')}], sst=['Q', 'F', 'L', 'Series', 'Sandstone A', 'Sandstone B'])

    # Formulas: cached number, text, boolean and error; none cached; an empty <v/>.
    package('formulas.xlsx', [{'name': 'F', 'xml': sheet_xml([
        row(1, [s('A1', 0), s('B1', 1)]),
        row(2, ['<c r="A2"><f>1/3</f><v>0.33333333333333331</v></c>',
                '<c r="B2" t="str"><f>"a"&amp;"b"</f><v>ab</v></c>']),
        row(3, ['<c r="A3" t="b"><f>1=1</f><v>1</v></c>',
                '<c r="B3" t="e"><f>1/0</f><v>#DIV/0!</v></c>']),
        row(4, ['<c r="A4"><f>SUM(A2:A3)</f></c>', '<c r="B4" t="str"><f>""</f><v></v></c>']),
        row(5, [n('A5', 5)]),
    ])}], sst=['Value', 'Text'])

    # Strings: rich-text runs with a phonetic run, inline strings with runs,
    # an escaped carriage return, kept blanks, an empty shared string.
    package('strings.xlsx', [{'name': 'S', 'xml': sheet_xml([
        row(1, [s('A1', 0), s('B1', 1), s('C1', 2)]),
        row(2, [s('A2', 3),
                '<c r="B2" t="inlineStr"><is><r><t>Alkali </t></r><r><rPr><b/></rPr><t>feldspar</t></r>'
                '<rPh sb="0" eb="1"><t>ALK</t></rPh></is></c>',
                s('C2', 4)]),
        row(3, [s('A3', 5), '<c r="B3" t="inlineStr"><is><t>  two  blanks  </t></is></c>',
                '<c r="C3" t="inlineStr"><v>in v</v></c>']),
    ])}], sst=['Rich', 'Inline', 'Escaped',
               '<si><r><t>Quartz</t></r><r><rPr><i/></rPr><t xml:space="preserve"> arenite</t></r>'
               '<rPh sb="0" eb="6"><t>KUOTSU</t></rPh><phoneticPr fontId="1"/></si>',
               'line one_x000D_\nline two _x005F_x000D_',
               ''])

    # Absolute relationship targets (/xl/worksheets/sheet1.xml).
    package('absolute_targets.xlsx', [{'name': 'Abs', 'xml': sheet_xml([
        row(1, [s('A1', 0)]), row(2, [n('A2', 42)])])}], sst=['Answer'], absolute=True)

    # ISO/IEC 29500 Strict namespaces.
    package('strict.xlsx', [{'name': 'Strict', 'xml': sheet_xml([
        row(1, [s('A1', 0), s('B1', 1)]), row(2, [n('A2', 1), n('B2', 2)])], ns=STRICT_MAIN)}],
        sst=['A', 'B'], strict=True)

    # Rows and cells without r attributes, and a cell with one among them.
    package('no_refs.xlsx', [{'name': 'NoRefs', 'xml': sheet_xml([
        '<row><c t="s"><v>0</v></c><c t="s"><v>1</v></c><c t="s"><v>2</v></c></row>',
        '<row><c><v>1</v></c><c r="C2"><v>3</v></c><c><v>4</v></c></row>',
        '<row r="5"><c><v>5</v></c></row>',
        '<row><c/><c><v>6</v></c></row>',
    ])}], sst=['A', 'B', 'C'])

    # Cell types: booleans, errors, ISO dates, numbers in odd spellings.
    types_rows = [
        row(1, [s('A1', 0), s('B1', 1)]),
        row(2, ['<c r="A2" t="b"><v>1</v></c>', '<c r="B2" t="b"><v>0</v></c>']),
        row(3, ['<c r="A3" t="e"><v>#N/A</v></c>', '<c r="B3" t="d"><v>2020-01-01T12:00:00</v></c>']),
        row(4, [n('A4', '  7 '), n('B4', '1e2')]),
        row(5, ['<c r="A5" t="d"><v>1900-01-01</v></c>', '<c r="B5" t="n"><v>12345678901234567890</v></c>']),
    ]
    package('types.xlsx', [{'name': 'T', 'xml': sheet_xml(types_rows)}], sst=['Kind', 'Other'])
    package('date1904.xlsx', [{'name': 'T', 'xml': sheet_xml(types_rows)}], sst=['Kind', 'Other'],
            date1904=True)

    # Header rules: leading empty rows and columns, an empty header cell, a
    # repeated header, numeric and boolean headers, a header that looks like a
    # made-up name, an empty row between data rows, empty rows at the end.
    package('headers.xlsx', [{'name': 'H', 'xml': sheet_xml([
        '<row r="1"/>',
        row(2, ['<c r="C2" s="1"/>']),
        row(3, [s('C3', 0), n('D3', 2020), s('F3', 0), n('G3', '0.5'), '<c r="H3" t="b"><v>1</v></c>',
                s('I3', 1), s('J3', 2)]),
        row(4, [n('C4', 1), n('E4', 2), s('J4', 3)]),
        row(6, [n('D6', 3), '<c r="I6" t="s"><v>4</v></c>']),
        row(7, ['<c r="C7" t="s"><v>4</v></c>']),
        '<row r="9"><c r="C9" s="2"/></row>',
    ])}], sst=['Q', 'Column E', 'Q (2)', 'x', ''])

    # A later cell at the same place wins; rows out of order.
    package('duplicates.xlsx', [{'name': 'D', 'xml': sheet_xml([
        row(1, [s('A1', 0), s('B1', 1)]),
        row(2, [n('A2', 1), n('B2', 2), n('A2', 9)]),
        row(4, [n('A4', 4)]),
        row(3, [n('A3', 3)]),
    ])}], sst=['A', 'B'])

    # An empty sheet and a sheet with only a header row.
    package('empty.xlsx', [{'name': 'Empty', 'xml': sheet_xml([])},
                           {'name': 'Header only', 'xml': sheet_xml([row(2, [s('B2', 0)])])}],
            sst=['Only'])

    # Damaged root relationships: the workbook part is still found.
    package('bad_root_rels.xlsx', [{'name': 'R', 'xml': one}], sst=['Q'],
            extra_parts={'_rels/.rels': DECL + 'CORRUPTED'})

    # ---- files that must fail cleanly
    package('dtd.xlsx', [{'name': 'Bomb', 'xml':
        '<?xml version="1.0"?>\n<!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;">]>'
        '<worksheet xmlns="%s"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&lol2;</t></is></c>'
        '</row></sheetData></worksheet>' % MAIN}])
    package('damaged_xml.xlsx', [{'name': 'Bad', 'xml':
        DECL + '<worksheet xmlns="%s"><sheetData>\n<row r="1"><c r="A1"><v>1</v></c></row>\n'
        '<row r="2"><c r="A2"><v>2</v></row>\n</sheetData></worksheet>' % MAIN}])
    big = sheet_xml([row(1, [n('A1', 1)]) + '<row r="2">' + ' ' * (3 << 20) + '</row>'])
    package('large_part.xlsx', [{'name': 'Big', 'xml': big}])
    write('no_workbook.xlsx', {'[Content_Types].xml': DECL + '<Types/>', 'word/document.xml': DECL + '<document/>'})
    write('binary.xlsx', {'[Content_Types].xml': DECL + '<Types/>', 'xl/workbook.bin': b'\x83\x01\x00'})
    with open(os.path.join(OUT, 'basic.xlsx'), 'rb') as f:
        data = f.read()
    with open(os.path.join(OUT, 'truncated.xlsx'), 'wb') as f:
        f.write(data[:len(data) // 2])
    with open(os.path.join(OUT, 'not_a_workbook.xlsx'), 'w') as f:
        f.write('Q,F,L\n0.3,0.3,0.4\n')
    write_encrypted_package(os.path.join(OUT, 'encrypted.xlsx'))
    bounds_fixtures()


def bounds_fixtures():
    """Small forms of files that once cost far more than they hold."""
    # Every cell a different shared string, and one string in two columns.
    rows, cols = 20, 30
    cells = []
    for r in range(rows):
        cells.append(row(r + 1, [s('%s%d' % (letters(c), r + 1), r * cols + c) for c in range(cols)]))
    cells.append(row(rows + 1, [s('A%d' % (rows + 1), cols), s('B%d' % (rows + 1), cols)]))
    package('distinct_strings.xlsx', [{'name': 'D', 'xml': sheet_xml(cells)}],
            sst=['r%dc%d' % (i // cols, i % cols) for i in range(rows * cols)])

    # Elements nested deeper than the reader takes, in a cell, in the shared
    # strings and in the workbook part; and nested less deep in a cell.
    def nest(depth):
        return '<x>' * depth + '</x>' * depth
    package('nested_cell.xlsx', [{'name': 'N', 'xml': sheet_xml(
        [row(1, ['<c r="A1"><v>1</v>%s</c>' % nest(5000)])])}])
    package('nested_cell_ok.xlsx', [{'name': 'N', 'xml': sheet_xml(
        [row(1, ['<c r="A1"><v>1</v>%s</c>' % nest(1000)])])}])
    package('nested_sst.xlsx', [{'name': 'N', 'xml': sheet_xml([row(1, [s('A1', 0)])])}],
            sst=['<si><t>a</t>%s</si>' % nest(5000)])
    package('nested_workbook.xlsx', [{'name': 'N', 'xml': sheet_xml([row(1, [n('A1', 1)])])}],
            extra_parts={'xl/workbook.xml': DECL + '<workbook xmlns="%s" xmlns:r="%s">%s<sheets>'
                         '<sheet name="N" sheetId="1" r:id="rId1"/></sheets></workbook>' % (MAIN, REL, nest(5000))})

    # A tag longer than expat is let to hold (an attribute of 17 MiB).
    package('long_tag.xlsx', [{'name': 'T', 'xml': sheet_xml(
        [row(1, ['<c r="A1" x="%s"><v>1</v></c>' % ('a' * (17 << 20))])])}])

    # Rows written bottom-up, and in no order, with a cell written twice.
    table = [(1, ['Q', 'F', 'Series']), (2, [0.5, 0.25, 'A']), (3, [0.1, 0.6, 'B']), (5, [0.2, 0.3, 'A']),
             (6, [None, 1, None])]
    texts = ['Q', 'F', 'Series', 'A', 'B']

    def table_rows(order):
        out = []
        for r in order:
            values = dict(table)[r]
            out.append(row(r, [s('%s%d' % (letters(c), r), texts.index(v)) if isinstance(v, str)
                               else n('%s%d' % (letters(c), r), v)
                               for c, v in enumerate(values) if v is not None]))
        return out
    package('rows_in_order.xlsx', [{'name': 'R', 'xml': sheet_xml(table_rows([1, 2, 3, 5, 6]))}], sst=texts)
    package('rows_bottom_up.xlsx', [{'name': 'R', 'xml': sheet_xml(table_rows([6, 5, 3, 2, 1]))}], sst=texts)
    package('rows_shuffled.xlsx', [{'name': 'R', 'xml': sheet_xml(
        table_rows([3, 6, 1]) + [row(5, [n('A5', 9)])] + table_rows([5, 2]))}], sst=texts)

    # What the caps count: items, the length of one string, one cell value.
    package('empty_items.xlsx', [{'name': 'C', 'xml': sheet_xml([row(1, [s('A1', 0)])])}],
            sst=['<si/>'] * 100)
    package('long_item.xlsx', [{'name': 'C', 'xml': sheet_xml([row(1, [s('A1', 0)])])}], sst=['x' * 5000])
    package('long_value.xlsx', [
        {'name': 'Str', 'xml': sheet_xml([row(1, ['<c r="A1" t="str"><f>REPT("y",5000)</f><v>%s</v></c>'
                                                  % ('y' * 5000)])])},
        {'name': 'Inline', 'xml': sheet_xml([row(1, ['<c r="A1" t="inlineStr"><is>%s</is></c>'
                                                     % ('<t>zzzzzzzzzz</t>' * 500)])])}])

    # Ninety header cells and one cell in the last row a sheet has.
    package('sparse.xlsx', [{'name': 'S', 'xml': sheet_xml(
        [row(1, ['<c r="%s1" t="inlineStr"><is><t>H%d</t></is></c>' % (letters(c), c) for c in range(90)]),
         row(1048576, [n('A1048576', 7)])])}])

    # A byte of a stored (uncompressed) part changed after the zip recorded
    # its CRC: in a cell of the sheet, after its <sheetData>, in the shared strings.
    crc_sheet = sheet_xml([row(1, [s('A1', 0)]), row(2, [n('A2', 1)])])
    for name, part, old, new in [('crc_cell.xlsx', 'xl/worksheets/sheet1.xml', b'<v>1</v>', b'<v>7</v>'),
                                 ('crc_after_data.xlsx', 'xl/worksheets/sheet1.xml', b'left="0.7"', b'left="0.8"'),
                                 ('crc_sst.xlsx', 'xl/sharedStrings.xml', b'>Q<', b'>R<')]:
        package(name, [{'name': 'C', 'xml': crc_sheet}], sst=['Q'])
        damage_stored(os.path.join(OUT, name), part, old, new)

    # For the dump tool: a long text in three cells, a cell written a
    # thousand times, a second sheet.
    package('dump_cases.xlsx', [
        {'name': 'Long', 'xml': sheet_xml([row(1, [s('A1', 0), s('B1', 0), s('C1', 0)]),
                                           row(2, [n('A2', i) for i in range(1000)])])},
        {'name': 'Second', 'xml': sheet_xml([row(1, [n('A1', 1)])])}], sst=['\u2713' * 10000])

    # Non-finite numbers and a row with a reference that is no row number.
    package('non_finite.xlsx', [{'name': 'V', 'xml': sheet_xml([
        row(1, [n('A1', 'inf'), n('B1', 'nan'), n('C1', '-INF'), n('D1', '1e999'), n('E1', 'NaN(1)'), n('F1', '2')]),
        '<row r="x"><c><v>3</v></c></row>',
        '<row><c><v>4</v></c></row>',
        '<row><c><v>5</v></c></row>'])}])


def letters(col):
    out = ''
    col += 1
    while col:
        col, rem = divmod(col - 1, 26)
        out = chr(65 + rem) + out
    return out


def damage_stored(path, part, old, new):
    """Stores `part` uncompressed and changes `old` to `new` in the file's
    bytes, leaving the CRC the zip recorded for it."""
    with zipfile.ZipFile(path) as z:
        parts = {i.filename: z.read(i.filename) for i in z.infolist()}
    with zipfile.ZipFile(path, 'w') as z:
        for name, data in parts.items():
            z.writestr(name, data, zipfile.ZIP_STORED if name == part else zipfile.ZIP_DEFLATED)
    with open(path, 'rb') as f:
        data = f.read()
    with zipfile.ZipFile(path) as z:
        info = z.getinfo(part)
    start = info.header_offset + 30 + len(info.filename.encode()) + len(info.extra)
    at = data.index(old, start, start + info.compress_size)
    assert len(old) == len(new)
    with open(path, 'wb') as f:
        f.write(data[:at] + new + data[at + len(old):])


def write_encrypted_package(path):
    """An OLE2 compound file holding an "EncryptedPackage" stream, as a
    password-protected .xlsx is. xlwt writes a compound file with one
    "Workbook" stream; its directory entry is renamed."""
    import xlwt
    book = xlwt.Workbook()
    book.add_sheet('S').write(0, 0, 'x')
    buf = io.BytesIO()
    book.save(buf)
    data = bytearray(buf.getvalue())
    old = 'Workbook'.encode('utf-16-le') + b'\0\0'
    at = data.find(old)
    assert at > 0 and at % 128 == 0, 'directory entry not found'
    name = 'EncryptedPackage'.encode('utf-16-le') + b'\0\0'
    data[at:at + 64] = name + b'\0' * (64 - len(name))
    data[at + 64:at + 66] = len(name).to_bytes(2, 'little')
    with open(path, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
