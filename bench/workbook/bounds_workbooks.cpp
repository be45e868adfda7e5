// The workbooks bounds_bench measures, each made once into the benchmark
// cache folder (see bench_files.h) and named by what it holds.
#include "bench/workbook/bounds_workbooks.h"

#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "bench/workbook/bench_files.h"
#include "platform/workbook/table/table_builder.h"

namespace velorin::bench {

namespace {

// Callers pass columns counted from 0, while the row numbers beside them in the r attributes count
// from 1, so column 0 in row 1 becomes "A1".
std::string letters(std::uint32_t col) { return workbook::columnLetters(col); }

// "S0", "S1", ... (built by appending: GCC 12 warns falsely on "S" + text).
std::string sheetName(std::uint32_t i) {
    std::string name = "S";
    name += std::to_string(i);
    return name;
}

}  // namespace

// Every cell a different shared string, header row included.
std::string distinctStrings(std::uint32_t rows, std::uint32_t cols) {
    // The size is part of the file name because cached() returns a file that already exists
    // without calling the lambda. A change to the content made here shows only under a new name or
    // in an emptied cache folder.
    return cached(
        "bounds-distinct-" + std::to_string(rows) + "x" + std::to_string(cols) + ".xlsx", [=](const std::string& path) {
            XlsxWriter w;
            w.setSharedStrings([=](std::FILE* f) {
                std::fputs("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">", f);
                for (std::uint32_t r = 0; r < rows; ++r)
                    for (std::uint32_t c = 0; c < cols; ++c) std::fprintf(f, "<si><t>r%uc%u</t></si>", r, c);
                std::fputs("</sst>", f);
            });
            w.addSheet("Data", [=](std::FILE* f) {
                sheetStart(f);
                for (std::uint32_t r = 0; r < rows; ++r) {
                    std::fprintf(f, "<row r=\"%u\">", r + 1);
                    // The index r * cols + c must follow the order in which the shared-string part
                    // is written, row by row. With 200 columns, r = 1 and c = 2 give index 202,
                    // which is the item "r1c2", shown in cell C2. The product is 32-bit, so rows *
                    // cols has to stay below 2^32.
                    for (std::uint32_t c = 0; c < cols; ++c)
                        std::fprintf(f, "<c r=\"%s%u\" t=\"s\"><v>%u</v></c>", letters(c).c_str(), r + 1, r * cols + c);
                    std::fputs("</row>", f);
                }
                sheetEnd(f);
            });
            w.write(path);
        });
}

// 2^24 one-letter shared strings; each of 32 columns names one near the end.
std::string highIndexes() {
    // Being constexpr, both constants can be read inside the lambdas without a capture. At 17
    // bytes an item, 2^24 items make a shared-string part of about 272 MiB before compression.
    constexpr std::uint32_t kStrings = 1u << 24, kCols = 32;
    return cached("bounds-high-indexes.xlsx", [](const std::string& path) {
        XlsxWriter w;
        w.setSharedStrings([](std::FILE* f) {
            std::fputs("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">", f);
            for (std::uint32_t i = 0; i < kStrings; ++i) std::fputs("<si><t>a</t></si>", f);
            std::fputs("</sst>", f);
        });
        w.addSheet("Data", [](std::FILE* f) {
            sheetStart(f);
            std::fputs("<row r=\"1\">", f);
            for (std::uint32_t c = 0; c < kCols; ++c)
                std::fprintf(f, "<c r=\"%s1\"><v>%u</v></c>", letters(c).c_str(), c);
            std::fputs("</row><row r=\"2\">", f);
            // The indexes run down from 16,777,215 in the first column to 16,777,184 in the last,
            // so the 32 strings in use sit at the very end of the table, behind some 16.7 million
            // that no cell names.
            for (std::uint32_t c = 0; c < kCols; ++c)
                std::fprintf(f, "<c r=\"%s2\" t=\"s\"><v>%u</v></c>", letters(c).c_str(), kStrings - 1 - c);
            std::fputs("</row>", f);
            sheetEnd(f);
        });
        w.write(path);
    });
}

// A cell with `depth` elements nested inside it.
std::string nested(std::uint32_t depth) {
    return cached("bounds-nested-" + std::to_string(depth) + ".xlsx", [=](const std::string& path) {
        XlsxWriter w;
        w.addSheet("Data", [=](std::FILE* f) {
            sheetStart(f);
            std::fputs("<row r=\"1\"><c r=\"A1\"><v>1</v>", f);
            // All start tags come before the first end tag, so the elements nest rather than
            // follow one another. The part stays well-formed XML, and at 7 bytes a level a depth
            // of 20,000,000 comes to 140 MB unpacked.
            for (std::uint32_t i = 0; i < depth; ++i) std::fputs("<x>", f);
            for (std::uint32_t i = 0; i < depth; ++i) std::fputs("</x>", f);
            std::fputs("</c></row>", f);
            sheetEnd(f);
        });
        w.write(path);
    });
}

// A header row of 16,384 cells all holding 1, and one data row.
std::string repeatedHeaders() {
    return cached("bounds-repeated-headers.xlsx", [](const std::string& path) {
        XlsxWriter w;
        w.addSheet("Data", [](std::FILE* f) {
            sheetStart(f);
            std::fputs("<row r=\"1\">", f);
            // The width comes from the reader's own column limit, so the header row fills it
            // exactly. The file name does not carry that number: a file made under another limit
            // would be reused as it is.
            for (std::uint32_t c = 0; c < workbook::TableBuilder::kMaxColumns; ++c)
                std::fprintf(f, "<c r=\"%s1\"><v>1</v></c>", letters(c).c_str());
            std::fputs("</row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>", f);
            sheetEnd(f);
        });
        w.write(path);
    });
}

// The reader benchmark's sheet (a series and three numbers), its rows
// written top-down or bottom-up.
std::string seriesRows(std::uint32_t rows, bool bottomUp) {
    // Height and direction both go into the name, so the two files of a pair lie side by side in
    // the cache. They must hold identical rows, or the ratio that bounds_bench takes between them
    // would measure more than order.
    return cached("bounds-series-" + std::to_string(rows) + (bottomUp ? "-bottom-up" : "-in-order") + ".xlsx",
                  [=](const std::string& path) {
                      XlsxWriter w;
                      w.setSharedStrings([](std::FILE* f) {
                          std::fputs(
                              "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                              "<si><t>Series</t></si><si><t>Q</t></si><si><t>F</t></si><si><t>L</t></si>"
                              "<si><t>Arkose</t></si><si><t>Litharenite</t></si><si><t>Greywacke</t></si>"
                              "</sst>",
                              f);
                      });
                      w.addSheet("Data", [=](std::FILE* f) {
                          sheetStart(f);
                          // Writes one row from its 1-based number alone, so a row has the same
                          // content whichever direction the loop below takes. Row 1 is the header
                          // and uses shared strings 0 to 3.
                          auto row = [&](std::uint32_t r) {
                              if (r == 1) {
                                  std::fputs(
                                      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v>"
                                      "</c><c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c></row>",
                                      f);
                                  return;
                              }
                              // The remainders cap q at 599/997 and fl at 389/997, so the third
                              // number, 1 - q - fl, never drops below about 9/997. Row 2 gives
                              // 74/997, 106/997 and about 817/997. Seventeen significant digits
                              // let each double be read back exactly.
                              const double q = ((r * 37) % 600) / 997.0, fl = ((r * 53) % 390) / 997.0;
                              // The text index cycles through 4, 5 and 6, changing every third
                              // row: row 2 gives 4, row 3 gives 5, row 6 gives 6 and row 9 gives 4
                              // again.
                              std::fprintf(f,
                                           "<row r=\"%u\"><c r=\"A%u\" t=\"s\"><v>%u</v></c><c r=\"B%u\"><v>%.17g</v>"
                                           "</c><c r=\"C%u\"><v>%.17g</v></c><c r=\"D%u\"><v>%.17g</v></c></row>",
                                           r, r, 4 + (r / 3) % 3, r, q, r, fl, r, 1 - q - fl);
                          };
                          // The bound is inclusive because the header comes on top of `rows` data
                          // rows: 1,048,575 of them end in row 1,048,576, the last a sheet has.
                          // Bottom-up, i = 0 writes row rows + 1 and i = rows writes the header,
                          // which therefore comes last in the part.
                          for (std::uint32_t i = 0; i <= rows; ++i) row(bottomUp ? rows + 1 - i : i + 1);
                          sheetEnd(f);
                      });
                      w.write(path);
                  });
}

// A full-height .xls sheet, 65,536 rows of 256 numbers (MULRK records),
// rows top-down or bottom-up, as a bare BIFF8 stream.
std::string fullXls(bool bottomUp) {
    return cached(std::string("bounds-xls-65536x256") + (bottomUp ? "-bottom-up" : "-in-order") + ".xls",
                  [=](const std::string& path) {
                      constexpr std::uint32_t kRows = 65536, kCols = 256;
                      std::string sheet = biffBof(0x0010);
                      // A row's record takes 4 bytes of record header, 4 for row and first column,
                      // 6 per cell and 2 for the last column, which is kCols * 6 + 10 = 1,546
                      // bytes. Reserving the whole, about 101 MB, avoids copying the string again
                      // and again as it grows.
                      sheet.reserve(kRows * (kCols * 6 + 10) + 64);
                      for (std::uint32_t i = 0; i < kRows; ++i) {
                          const std::uint32_t r = bottomUp ? kRows - 1 - i : i;
                          std::string body = le16(static_cast<std::uint16_t>(r)) + le16(0);
                          // Each cell is a format index followed by an RK value. In an RK the low
                          // two bits are flags, and setting bit 1 marks a whole number held in the
                          // upper 30 bits. Row 1, column 0 holds 256, stored as 256 * 4 + 2 =
                          // 1026. The remainder keeps the numbers below 100,000, well inside those
                          // 30 bits.
                          for (std::uint32_t c = 0; c < kCols; ++c)
                              body += le16(15) + le32((((r * kCols + c) % 100000) << 2) | 2);
                          // MULRK ends with its last column, 255 here, after the cells.
                          body += le16(kCols - 1);
                          sheet += biffRecord(0x00BD, body);
                      }
                      sheet += biffRecord(0x000A, "");
                      // The stream is written bare because at about 101 MB it is far beyond what
                      // compoundFile() can hold. The EOF record above has to be in place already,
                      // since biffWorkbook() takes each substream complete.
                      writeFile(path, biffWorkbook({{"Data", sheet}}));
                  });
}

// Ninety header cells and one cell in the last row a sheet has.
std::string sparse() {
    return cached("bounds-sparse.xlsx", [](const std::string& path) {
        XlsxWriter w;
        w.addSheet("Data", [](std::FILE* f) {
            sheetStart(f);
            std::fputs("<row r=\"1\">", f);
            // Inline strings keep the headers in the sheet itself, so this package needs no
            // shared-string part.
            for (std::uint32_t c = 0; c < 90; ++c)
                std::fprintf(f, "<c r=\"%s1\" t=\"inlineStr\"><is><t>H%u</t></is></c>", letters(c).c_str(), c);
            // Rows 2 to 1,048,575 are left out altogether. The part is tiny, yet its used range
            // spans 1,048,576 rows by 90 columns.
            std::fputs("</row><row r=\"1048576\"><c r=\"A1048576\"><v>1</v></c></row>", f);
            sheetEnd(f);
        });
        w.write(path);
    });
}

// 1 GiB unpacked: empty shared strings, one long shared string, or one
// long cell value.
std::string gibibyte(Gib kind) {
    // The enumerator's numeric value picks the name, so this list has to keep the order of Gib.
    static const char* const names[] = {"bounds-gib-empty-si.xlsx", "bounds-gib-long-si.xlsx",
                                        "bounds-gib-long-str.xlsx"};
    return cached(names[static_cast<int>(kind)], [=](const std::string& path) {
        constexpr std::size_t kBytes = std::size_t{1} << 30;
        const std::string chunk(1 << 20, 'a');
        std::string empties;
        // Only whole elements go in: 209,715 of 5 bytes each make 1,048,575 bytes, one short of
        // the 1 MiB chunk.
        for (int i = 0; i < (1 << 20) / 5; ++i) empties += "<si/>";
        XlsxWriter w;
        if (kind != Gib::LongValue) {
            // The bodies capture by reference, so w.write() has to run while chunk and empties are
            // still in scope, as it does at the end of this lambda.
            w.setSharedStrings([&](std::FILE* f) {
                std::fputs("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">", f);
                if (kind == Gib::LongItem) std::fputs("<si><t>", f);
                // Both kinds advance by the chunk's size and so make 1,024 passes. The empty items
                // therefore total 1 KiB less than 1 GiB, in about 214.7 million elements.
                for (std::size_t n = 0; n < kBytes; n += chunk.size())
                    std::fputs(kind == Gib::LongItem ? chunk.c_str() : empties.c_str(), f);
                if (kind == Gib::LongItem) std::fputs("</t></si>", f);
                std::fputs("</sst>", f);
            });
        }
        // Every kind gets this one formula cell, and it never refers to a shared string. Its value
        // is a lone "a" except for LongValue, where the 1 GiB of text goes in front of that "a".
        w.addSheet("Data", [&](std::FILE* f) {
            sheetStart(f);
            std::fputs("<row r=\"1\"><c r=\"A1\" t=\"str\"><f>REPT(\"a\",9)</f><v>", f);
            if (kind == Gib::LongValue)
                for (std::size_t n = 0; n < kBytes; n += chunk.size()) std::fputs(chunk.c_str(), f);
            std::fputs("a</v></c></row>", f);
            sheetEnd(f);
        });
        w.write(path);
    });
}

// A bare BIFF stream, its BOF followed by 1 GiB of zeros (a sparse file).
std::string bareZeros() {
    return cached("bounds-bare-zeros.xls", [](const std::string& path) {
        writeFile(path, biffBof(0x0005));
        // truncate() lengthens only a file that exists, so the BOF is written first. The 1 GiB is
        // the total length, BOF included, and the added part reads as zeros without being written
        // out.
        if (truncate(path.c_str(), off_t{1} << 30) != 0) throw std::runtime_error("cannot extend " + path);
    });
}

// One 1 MB shared string in 1,500 cells.
std::string longStringCells() {
    return cached("bounds-dump-long-string.xlsx", [](const std::string& path) {
        std::string text;
        // The fixed seed and the wrap-around of unsigned arithmetic make the same text on every
        // run. The word is chosen from the upper bits because the low bits of such a generator
        // repeat after short periods.
        std::uint32_t x = 12345;
        static const char* const words[] = {"quartz ", "feldspar ", "lithic ", "matrix ", "grain ", "sand ", "clay "};
        // The loop stops at the first word that reaches the limit, so the text has 1,000,000 to
        // 1,000,008 characters, the longest word being 9 with its space.
        while (text.size() < 1000000) {
            x = x * 1103515245u + 12345u;
            text += words[(x >> 16) % 7];
        }
        XlsxWriter w;
        w.setSharedStrings([=](std::FILE* f) {
            std::fprintf(
                f, "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>%s</t></si></sst>",
                text.c_str());
        });
        w.addSheet("Data", [](std::FILE* f) {
            sheetStart(f);
            // Thirty rows of 50 cells all name string 0. The text is stored once, but written out
            // for each cell it would come to 1.5 GB.
            for (std::uint32_t r = 1; r <= 30; ++r) {
                std::fprintf(f, "<row r=\"%u\">", r);
                for (std::uint32_t c = 0; c < 50; ++c)
                    std::fprintf(f, "<c r=\"%s%u\" t=\"s\"><v>0</v></c>", letters(c).c_str(), r);
                std::fputs("</row>", f);
            }
            sheetEnd(f);
        });
        w.write(path);
    });
}

// Two equal rows in which one cell is repeated over `cols` columns. The text is a million spaces
// given as a count, then an x, so the file stays tiny at any width, while 16,384 separate copies
// would take about 16 GB a row.
std::string odsBlankColumns(std::uint32_t cols) {
    return cached("bounds-ods-blanks-" + std::to_string(cols) + ".ods", [cols](const std::string& path) {
        const std::string row = "<table:table-row><table:table-cell table:number-columns-repeated=\"" +
                                std::to_string(cols) +
                                "\" office:value-type=\"string\"><text:p><text:s text:c=\"1000000\"/>x</text:p>"
                                "</table:table-cell></table:table-row>";
        writeOds(path, row + row);
    });
}

// Here the text is spelled out in every cell of both rows, with nothing shared or repeated by a
// count: 500 columns unpack to about 1 GB of sheet XML.
std::string xlsxInlineColumns(std::uint32_t cols) {
    return cached("bounds-xlsx-inline-" + std::to_string(cols) + ".xlsx", [cols](const std::string& path) {
        const std::string text(1000000, 'a');
        XlsxWriter w;
        w.addSheet("Data", [cols, text](std::FILE* f) {
            sheetStart(f);
            for (std::uint32_t r = 1; r <= 2; ++r) {
                std::fprintf(f, "<row r=\"%u\">", r);
                for (std::uint32_t c = 0; c < cols; ++c)
                    std::fprintf(f, "<c r=\"%s%u\" t=\"inlineStr\"><is><t>%s</t></is></c>", letters(c).c_str(), r,
                                 text.c_str());
                std::fputs("</row>", f);
            }
            sheetEnd(f);
        });
        w.write(path);
    });
}

// One header row followed by one row with a repeat count, both built from the same repeated cell,
// so a few short elements stand for millions of cells.
std::string odsRepeats(OdsRepeat kind) {
    // Indexed by the enumerator's value, so the order must match OdsRepeat; "rows" comes before
    // "long-texts".
    static const char* const names[] = {"numbers", "texts", "rows", "long-texts"};
    return cached(std::string("bounds-ods-repeat-") + names[static_cast<int>(kind)] + ".ods",
                  [kind](const std::string& path) {
                      std::string cell, header, rows;
                      // These sizes serve Numbers and Texts: 16,384 x 6,000 is 98,304,000 cells
                      // below the header. Rows reaches a similar count the other way round, 100 x
                      // 999,999 = 99,999,900.
                      std::uint32_t cols = 16384, repeat = 6000;
                      // `cell` starts inside the opening tag: it supplies the remaining
                      // attributes, the closing bracket and the content, and the strings below add
                      // what surrounds it.
                      if (kind == OdsRepeat::Texts)
                          cell = "office:value-type=\"string\"><text:p>" + std::string(1000, 'q') + "</text:p>";
                      else
                          cell = "office:value-type=\"float\" office:value=\"1.5\">";
                      if (kind == OdsRepeat::Rows) cols = 100, repeat = 999999;
                      // Replaces the number cell set above. Sixteen columns by 1,000,000 rows of
                      // 1,000,001 characters would be about 16 TB if each cell had its own copy.
                      if (kind == OdsRepeat::LongTexts) {
                          cell = "office:value-type=\"string\"><text:p><text:s text:c=\"1000000\"/>x</text:p>";
                          cols = 16, repeat = 1000000;
                      }
                      header = "<table:table-row><table:table-cell table:number-columns-repeated=\"" +
                               std::to_string(cols) + "\" " + cell + "</table:table-cell></table:table-row>";
                      rows = "<table:table-row table:number-rows-repeated=\"" + std::to_string(repeat) +
                             "\"><table:table-cell table:number-columns-repeated=\"" + std::to_string(cols) + "\" " +
                             cell + "</table:table-cell></table:table-row>";
                      writeOds(path, header + rows);
                  });
}

std::string manySheetsXlsx() {
    return cached("bounds-dump-20000-sheets.xlsx", [](const std::string& path) {
        XlsxWriter w;
        // The sheet bodies run in w.write(), after the loop has ended, so each one captures its
        // own i by value.
        for (std::uint32_t i = 0; i < kManySheets; ++i)
            w.addSheet(sheetName(i), [i](std::FILE* f) {
                sheetStart(f);
                std::fprintf(f, "<row r=\"1\"><c r=\"A1\"><v>%u</v></c></row>", i);
                sheetEnd(f);
            });
        w.write(path);
    });
}

std::string manySheetsXls() {
    return cached("bounds-dump-20000-sheets.xls", [](const std::string& path) {
        std::vector<std::pair<std::string, std::string>> sheets;
        for (std::uint32_t i = 0; i < kManySheets; ++i) {
            // A NUMBER record: row 0, column 0 and format index 15, then the eight bytes of the
            // double. Those are copied as they lie in memory, which gives the little-endian order
            // BIFF needs only on a little-endian machine.
            std::string number = le16(0) + le16(0) + le16(15);
            const double v = i;
            number.append(reinterpret_cast<const char*>(&v), sizeof v);
            sheets.emplace_back(sheetName(i), biffBof(0x0010) + biffRecord(0x0203, number) + biffRecord(0x000A, ""));
        }
        // Each substream is only a few dozen bytes, so even 20,000 of them fit the limit of
        // compoundFile(). Larger sheets or many more of them could exceed it.
        writeFile(path, compoundFile(biffWorkbook(sheets)));
    });
}

}  // namespace velorin::bench
