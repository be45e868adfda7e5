#!/usr/bin/python3
"""Writes the delimited-text fixtures of the workbook reader's tests into fixtures/.

Each file shows one case: a delimiter, an encoding, quoting, line ends, what
is a number, and the files the reader refuses. Plain Python; the bytes are
written exactly as given.

Run:  /usr/bin/python3 tests/workbook/delimited/make_text_fixtures.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, 'fixtures')


def write(name, data):
    with open(os.path.join(OUT, name), 'wb') as out:
        out.write(data if isinstance(data, bytes) else data.encode('utf-8'))


def main():
    # Quoting as RFC 4180 has it, CRLF line ends, and what a number is.
    write('text_comma.csv',
          'Sample,Q,Note\r\n'
          'A,0.25,"one, two"\r\n'
          'B, -1.5e3 ,"say ""hi"""\r\n'
          'C,+7,"two\r\nlines"\r\n'
          ',.5,1.\r\n'
          'D,inf,1e999\r\n'
          'E,0x10,"1,5"\r\n'
          '\r\n'
          'F,"3",x"y"\r\n')
    # The semicolon of European spreadsheets, with the decimal comma; LF line ends.
    write('text_semicolon.csv', 'Probe;Q;F\nA;0,25;1.5\nB;-3,5e-1;"1,5"\nC;1,2,3;7\n')
    # Tabs by the name, whatever the fields hold; CR line ends of old Macs.
    write('text_tabs.tsv', 'a,b\tc;d\r1\t2\r')
    write('text_pipe.txt', 'x|y|z\n1|2|3\n4|5|6\n')
    # An instrument's export: lines of its own before the table.
    write('text_preamble.csv', 'Instrument XRF-3\nOperator: somebody\n\nSample,Q,F\nA,1,2\nB,3,4\nC,5,6\n')
    write('text_one_column.txt', 'value\n1\n2\n')
    # Encodings: a UTF-8 mark dropped, UTF-16 both ways with their marks,
    # Windows-1252 when the bytes are no UTF-8.
    text = 'Name,Ort\nQuarz,Zürich €\n'
    write('text_utf8_bom.csv', b'\xef\xbb\xbf' + text.encode('utf-8'))
    write('text_utf16le.csv', b'\xff\xfe' + (text + 'Surrogate,\U0001F600\n').encode('utf-16-le'))
    write('text_utf16be.txt', b'\xfe\xff' + text.encode('utf-16-be'))
    write('text_cp1252.csv', text.encode('cp1252'))
    write('text_dos_eof.csv', b'a,b\r\n1,2\r\n\x1a')
    write('text_no_final_newline.csv', 'a,b\n1,2')
    write('sheet.name.csv', 'a\n1\n')
    # What the reader refuses.
    write('text_binary.csv', b'a,b\n\x00\x01\x02\x03')
    write('text_unterminated.csv', 'a,b\n1,"open\nand on\n')
    write('text_undefined_1252.csv', b'a,b\n\xe9,\x81\n')
    write('text_bom_not_utf8.csv', b'\xef\xbb\xbfa,b\n1,\xff\n')
    write('text_unpaired.csv', b'\xff\xfe' + 'a,b\n1,'.encode('utf-16-le') + b'\x00\xd8' + ',\n'.encode('utf-16-le'))
    write('text_odd_utf16.csv', b'\xff\xfe' + 'a,b\n'.encode('utf-16-le') + b'x')


if __name__ == '__main__':
    os.makedirs(OUT, exist_ok=True)
    main()
