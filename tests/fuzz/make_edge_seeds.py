#!/usr/bin/python3
"""Writes seeds that reach the edges of the reader's buffers, which the
fixtures are far too small to reach.

    make_edge_seeds.py text OUT_DIR      delimited text for fuzz_csv
    make_edge_seeds.py ods OUT_DIR       .ods files for fuzz_ods
    make_edge_seeds.py content OUT_DIR   content.xml documents for fuzz_ods_content

Text: the delimiter is sniffed from the first 64 KiB and the text is decoded
1 MiB at a time, so the seeds put lines across the sniffing window, and a
character of several bytes, a CR LF, a quoted field with line breaks and a
doubled quote, a stray byte, a UTF-16 unit and byte order marks across the
1 MiB chunk boundary. OpenDocument: tables of a few hundred kilobytes with
repeats, spans, white space, covered cells and every value type, which cross
the chunks the content is parsed in.
"""
import io
import os
import random
import sys
import zipfile

KIB = 1024
MIB = 1024 * KIB


def lines_until(size, make_line):
    out = io.StringIO()
    n = 0
    while out.tell() < size:
        out.write(make_line(n))
        n += 1
    return out.getvalue()


def padded_to(prefix, size, filler='x'):
    """`prefix` followed by filler lines, to exactly `size` bytes (ASCII)."""
    body = prefix
    while len(body) + 81 <= size:
        body += filler * 80 + '\n'
    return body + filler * (size - len(body))


def text_seeds():
    seeds = {}
    # The sniffing window: 64 KiB of semicolon lines, then commas and tabs.
    head = lines_until(64 * KIB - 20, lambda n: '%d;%d,5;name %d\n' % (n, n, n))
    seeds['sniff_window.csv'] = (head + 'a,b,c\n1,2,3\n' * 50 + 'x\ty\tz\n' * 50).encode()
    # A decimal-comma tab file longer than the window, a point after it.
    tab = lines_until(70 * KIB, lambda n: '%d,%d\t%d\tS%d\n' % (n, n % 7, n, n % 3))
    seeds['decimal_comma_window.txt'] = ('Q\tF\tL\tSeries\n' + tab + '1.5\t2\t3\tS\n').encode()
    # A two-byte character, then a three-byte one, across the 1 MiB boundary.
    for shift, name in ((1, 'chunk_utf8_2.csv'), (2, 'chunk_utf8_3.csv')):
        pre = padded_to('a,b\n', MIB - shift)
        seeds[name] = (pre.encode() + ('\u00e9' if shift == 1 else '\u20ac').encode() + b',1\n' +
                       b'caf\xc3\xa9,2\n' * 100)
    # CR LF split by the boundary.
    seeds['chunk_crlf.csv'] = padded_to('a,b\r\n', MIB - 1).encode() + b'\r\n1,2\r\n3,4\r\n'
    # A quoted field with line breaks and a doubled quote across the boundary.
    pre = padded_to('a,b\n', MIB - 40)
    seeds['chunk_quote.csv'] = (pre + '\n1,"quoted\nover the ""boundary""\n' + 'y' * 60 + '"\n2,3\n').encode()
    # A doubled quote whose two halves are split by the boundary.
    pre = padded_to('a,b\n', MIB - 7)
    seeds['chunk_doubled_quote.csv'] = (pre + '\n1,"ab"' + '"cd",x\n2,3\n').encode()
    # A stray Windows-1252 byte after the boundary in UTF-8 text.
    utf8 = lines_until(MIB + 4 * KIB, lambda n: 'caf\u00e9 %d,%d\n' % (n, n))
    seeds['chunk_stray_byte.csv'] = ('Series,Q\n' + utf8).encode() + b'na\xefve,1\n'
    # UTF-16 after its mark, with a second mark and a surrogate pair whose
    # halves the 1 MiB boundary parts.
    units = MIB // 2 - 1  # the units before the pair: the high half ends the first chunk
    body = padded_to('\ufeffSeries\tQ\n', units - 1, 'r') + '\n'
    body += '\U0001F600\t1\n' + lines_until(4 * KIB, lambda n: 'r\u00e9 %d\t%d\n' % (n, n))
    seeds['chunk_utf16.txt'] = b'\xff\xfe' + body.encode('utf-16-le')
    # A quote opened on the first line and never closed, beyond the window.
    seeds['open_quote.csv'] = b'"' + b'never closed\n' * (80 * KIB // 13)
    return seeds


def row(cells, repeat=None):
    attr = ' table:number-rows-repeated="%d"' % repeat if repeat else ''
    return '<table:table-row%s>%s</table:table-row>' % (attr, ''.join(cells))


def content(rows):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content '
            'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" '
            'office:version="1.2"><office:body><office:spreadsheet>'
            '<table:table table:name="Data">%s</table:table>'
            '<table:table table:name="Second"><table:table-row><table:table-cell office:value-type="float" '
            'office:value="1"><text:p>1</text:p></table:table-cell></table:table-row></table:table>'
            '</office:spreadsheet></office:body></office:document-content>' % ''.join(rows))


def cell(kind, n, rnd):
    if kind == 0:
        return ('<table:table-cell office:value-type="float" office:value="%d.25" calcext:value-type="float">'
                '<text:p>%d,25</text:p></table:table-cell>' % (n, n))
    if kind == 1:
        return ('<table:table-cell office:value-type="string" calcext:value-type="string"><text:p>Sand  stone'
                '<text:s text:c="2"/>%d <text:span text:style-name="T1">caf\u00e9</text:span>\n'
                '<text:tab/>x<text:line-break/>y</text:p><text:p>second</text:p></table:table-cell>' % n)
    if kind == 2:
        return ('<table:table-cell table:number-columns-repeated="%d" office:value-type="percentage" '
                'office:value="0.%d"><text:p>x</text:p></table:table-cell>' % (rnd.randint(2, 5), n))
    if kind == 3:
        return ('<table:table-cell office:value-type="date" office:date-value="2020-0%d-1%dT12:30:00">'
                '<text:p>d</text:p></table:table-cell>' % (1 + n % 9, n % 10))
    if kind == 4:
        return ('<table:table-cell office:value-type="time" office:time-value="PT%dH30M00S"/>' % (n % 48))
    if kind == 5:
        return ('<table:table-cell office:value-type="boolean" office:boolean-value="%s"/>'
                % ('true' if n % 2 else 'false'))
    if kind == 6:
        return ('<table:table-cell table:number-columns-spanned="2"><text:p>merged</text:p></table:table-cell>'
                '<table:covered-table-cell/>')
    if kind == 7:
        return ('<table:table-cell office:value-type="string" calcext:value-type="error" office:string-value="">'
                '<text:p>#DIV/0!</text:p></table:table-cell>')
    if kind == 8:
        return '<table:table-cell office:value-type="float" office:value="1e-400"><text:p>0</text:p></table:table-cell>'
    return '<table:table-cell table:number-columns-repeated="3"/>'


def ods_rows(size, seed):
    rnd = random.Random(seed)
    rows = [row(['<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % h
                 for h in ('Q', 'F', 'L', 'Series')])]
    total = 0
    n = 0
    while total < size:
        cells = [cell(rnd.randrange(10), n, rnd) for _ in range(rnd.randint(1, 8))]
        r = row(cells, rnd.choice([None, None, None, 2, 3]))
        rows.append(r)
        total += len(r)
        n += 1
    rows.append(row(['<table:table-cell table:number-columns-repeated="16384"/>'], 1048000))
    return rows


def ods_package(xml):
    out = io.BytesIO()
    with zipfile.ZipFile(out, 'w') as z:
        z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.spreadsheet')
        z.writestr('content.xml', xml, compress_type=zipfile.ZIP_DEFLATED)
    return out.getvalue()


def main():
    kind, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    if kind == 'text':
        seeds = text_seeds()
    elif kind == 'content':
        seeds = {'edge_%d-content.xml' % size: content(ods_rows(size * KIB, size)).encode()
                 for size in (140, 300)}
    elif kind == 'ods':
        seeds = {'edge_%d.ods' % size: ods_package(content(ods_rows(size * KIB, size)))
                 for size in (140, 600)}
    else:
        sys.exit('unknown kind: ' + kind)
    for name, data in seeds.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
