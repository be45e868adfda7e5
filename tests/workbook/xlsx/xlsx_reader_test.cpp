// The .xlsx reader over small fixtures (made by make_xlsx_fixtures.py), each
// showing one case: cells and kinds as the reader walks them, the worksheet
// table built from them, the sheet list, and the failures.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/workbook/base/cell_values.h"
#include "platform/workbook/table/cell_window.h"
#include "platform/workbook/workbook_formats.h"
#include "platform/workbook/workbook_reader.h"
#include "platform/workbook/xlsx/xlsx_reader.h"
#include "platform/workbook/xlsx/xlsx_sheet.h"
#include "tests/workbook/support/entry_points.h"
#include "tests/workbook/support/expected_cells.h"

namespace wb = velorin::workbook;
using namespace velorin::workbook::test_support;

namespace {

std::vector<Expected> cellsOf(const std::string& file, const std::string& sheet) {
    wb::CellWindow window(1u << 20, 1u << 14);
    wb::readSheetCells(fixture(file), sheet, window);
    return expectedCells(window.takeCells());
}

struct CellCase {
    const char* file;
    const char* sheet;
    std::vector<Expected> cells;
};

}  // namespace

TEST(XlsxCells, EachFixtureGivesItsCellsWithTheirKinds) {
    // clang-format off
    const std::vector<CellCase> cases = {
        {"formulas.xlsx", "F",
         {{0, 0, S, "Value"}, {0, 1, S, "Text"},
          {1, 0, N, 1.0 / 3.0}, {1, 1, S, "ab"},                 // cached number and text
          {2, 0, B, true}, {2, 1, E, "#DIV/0!"},                  // cached boolean and error
          {4, 0, N, 5.0}}},                                       // row 4: no cached value, empty text
        {"strings.xlsx", "S",
         {{0, 0, S, "Rich"}, {0, 1, S, "Inline"}, {0, 2, S, "Escaped"},
          {1, 0, S, "Quartz arenite"},                            // runs joined, phonetic run left out
          {1, 1, S, "Alkali feldspar"},                           // inline runs, phonetic run left out
          {1, 2, S, "line one\r\nline two _x000D_"},              // _x000D_ is CR; _x005F_ an underscore
          {2, 1, S, "  two  blanks  "},                           // blanks kept
          {2, 2, S, "in v"}}},                                    // inline string written in <v>
        {"absolute_targets.xlsx", "Abs", {{0, 0, S, "Answer"}, {1, 0, N, 42.0}}},
        {"strict.xlsx", "Strict", {{0, 0, S, "A"}, {0, 1, S, "B"}, {1, 0, N, 1.0}, {1, 1, N, 2.0}}},
        {"no_refs.xlsx", "NoRefs",
         {{0, 0, S, "A"}, {0, 1, S, "B"}, {0, 2, S, "C"},
          {1, 0, N, 1.0}, {1, 2, N, 3.0}, {1, 3, N, 4.0},         // a cell after C2 is D2
          {4, 0, N, 5.0}, {5, 1, N, 6.0}}},                       // a row after row 5 is row 6
        {"types.xlsx", "T",
         {{0, 0, S, "Kind"}, {0, 1, S, "Other"},
          {1, 0, B, true}, {1, 1, B, false},
          {2, 0, E, "#N/A"}, {2, 1, N, 43831.5},                  // ISO date: 2020-01-01 noon
          {3, 0, N, 7.0}, {3, 1, N, 100.0},
          {4, 0, N, 1.0}, {4, 1, N, 12345678901234567890.0}}},
        {"date1904.xlsx", "T",
         {{0, 0, S, "Kind"}, {0, 1, S, "Other"},
          {1, 0, B, true}, {1, 1, B, false},
          {2, 0, E, "#N/A"}, {2, 1, N, 43831.5 - 1462},
          {3, 0, N, 7.0}, {3, 1, N, 100.0},
          {4, 0, N, -1460.0}, {4, 1, N, 12345678901234567890.0}}},
        {"duplicates.xlsx", "D",
         {{0, 0, S, "A"}, {0, 1, S, "B"}, {1, 0, N, 9.0}, {1, 1, N, 2.0}, {2, 0, N, 3.0}, {3, 0, N, 4.0}}},
        {"bad_root_rels.xlsx", "R", {{0, 0, S, "Q"}, {1, 0, N, 1.0}}},
        {"non_finite.xlsx", "V",
         {{0, 0, S, "inf"}, {0, 1, S, "nan"}, {0, 2, S, "-INF"},  // shown as the texts they are
          {0, 3, S, "1e999"}, {0, 4, S, "NaN(1)"}, {0, 5, N, 2.0},
          {2, 0, N, 4.0}, {3, 0, N, 5.0}}},                       // only the row whose r is no number is left out
        {"nested_cell_ok.xlsx", "N", {{0, 0, N, 1.0}}},           // a thousand levels are read
    };
    // clang-format on
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(cellsOf(c.file, c.sheet), c.cells);
    }
}

TEST(XlsxCells, NumbersAreCorrectlyRounded) {
    const auto cells = cellsOf("basic.xlsx", "Data");
    ASSERT_GE(cells.size(), 14u);
    EXPECT_EQ(std::get<double>(cells[12].value), 0.0015);
    EXPECT_EQ(std::get<double>(cells[13].value), 0.33299899699097293);
}

TEST(XlsxSheets, ListsWorksheetsInOrderWithHiddenFlags) {
    const auto sheets = wb::listSheets(fixture("sheets.xlsx"));
    std::vector<std::pair<std::string, bool>> got;
    for (const auto& s : sheets) got.emplace_back(s.name, s.hidden);
    // The chart sheet, the entry whose part is missing and the one without a
    // relationship id are left out.
    // clang-format off
    const std::vector<std::pair<std::string, bool>> want = {
        {"Data", false}, {"Hidden", true}, {"Very hidden", true}, {"Notes & more", false}};
    EXPECT_EQ(got, want);
}

TEST(XlsxTable, HeaderRulesAndRowKeys) {
    const wb::WorksheetTable t = wb::readSheet(fixture("headers.xlsx"), "H");
    // Rows 1-2 and columns A-B are empty; row 3 is the header row.
    const std::vector<std::string> want = {"Q", "2020", "Column E (2)", "Q (3)", "0.5", "TRUE", "Column E", "Q (2)"};
    EXPECT_EQ(t.headers, want);
    // Rows 4 to 7: row 5 is empty but lies between data rows; row 7's only
    // text is empty, so row 6 is the last data row; row 9 only has a style.
    ASSERT_EQ(t.rowCount, 3u);
    for (const auto& col : t.columns) EXPECT_EQ(col.size(), 3u);
    EXPECT_EQ(t.columns[0].kind(0), wb::CellKind::Number);
    EXPECT_EQ(t.columns[0].number(0), 1.0);
    EXPECT_EQ(t.columns[2].number(0), 2.0);
    for (const auto& col : t.columns) EXPECT_EQ(col.kind(1), wb::CellKind::Empty);
    EXPECT_EQ(t.columns[1].number(2), 3.0);
    EXPECT_EQ(t.columns[7].text(0), "x");
    EXPECT_EQ(t.columnIndex("Column E (2)"), 2);
}

TEST(XlsxTable, TextsNumbersAndSharedTexts) {
    const wb::WorksheetTable t = wb::readSheet(fixture("basic.xlsx"), "Data");
    EXPECT_EQ(t.headers, (std::vector<std::string>{"Q", "F", "L", "Series"}));
    ASSERT_EQ(t.rowCount, 3u);
    EXPECT_EQ(t.columns[0].number(0), 0.3);
    EXPECT_EQ(t.columns[2].number(2), -12.0);
    EXPECT_EQ(t.columns[3].text(0), "Sandstone A");
    EXPECT_EQ(t.columns[3].text(1), "Sandstone B");
    EXPECT_EQ(t.columns[3].text(2), "Sandstone A");
    // The repeated shared text is stored once, beside the four header texts.
    EXPECT_EQ(t.columns[3].poolSize(), 6u);
}

TEST(XlsxTable, EmptySheetAndHeaderOnlySheet) {
    const wb::WorksheetTable empty = wb::readSheet(fixture("empty.xlsx"), "Empty");
    EXPECT_TRUE(empty.headers.empty());
    EXPECT_EQ(empty.rowCount, 0u);
    const wb::WorksheetTable header = wb::readSheet(fixture("empty.xlsx"), "Header only");
    EXPECT_EQ(header.headers, std::vector<std::string>{"Only"});
    EXPECT_EQ(header.rowCount, 0u);
    ASSERT_EQ(header.columns.size(), 1u);
    EXPECT_EQ(header.columns[0].size(), 0u);
}

TEST(XlsxErrors, EachFailureNamesTheFileAndTheCause) {
    struct Case {
        std::string path;
        const char* sheet;  // null: list the sheets
        std::string message;
    };
    // clang-format on
    const std::vector<Case> cases = {
        {"", nullptr, "(no file name): the path is empty"},
        {fixture("nothing-here.xlsx"), nullptr, "nothing-here.xlsx: the file does not exist"},
        {fixture(""), nullptr, "fixtures: this is a folder, not a workbook file"},
        {fixture("not_a_workbook.xlsx"), nullptr, "not_a_workbook.xlsx: this is not a workbook (.xlsx or .xls)"},
        {fixture("truncated.xlsx"), nullptr, "truncated.xlsx: the zip package is damaged"},
        {fixture("no_workbook.xlsx"), nullptr, "no_workbook.xlsx: this is not a workbook (.xlsx or .xls)"},
        {fixture("binary.xlsx"), nullptr, "binary.xlsx: this is a binary workbook (.xlsb), which is not supported"},
        {fixture("encrypted.xlsx"), nullptr, "encrypted.xlsx: the workbook is encrypted"},
        {fixture("damaged_xml.xlsx"), "Bad",
         "damaged_xml.xlsx: the XML of xl/worksheets/sheet1.xml is damaged at line 4"},
        {fixture("dtd.xlsx"), "Bomb",
         "dtd.xlsx: the XML of xl/worksheets/sheet1.xml holds a document type declaration, which is refused"},
        {fixture("basic.xlsx"), "Notes", "basic.xlsx: the sheet \"Notes\" is not in this workbook"},
        {fixture("sheets.xlsx"), "Chart", "sheets.xlsx: the sheet \"Chart\" is not in this workbook"},
        {fixture("basic.xlsx"), "data", "basic.xlsx: the sheet \"data\" is not in this workbook"},
        // Nesting beyond 4096 levels, in each kind of part.
        {fixture("nested_cell.xlsx"), "N",
         "nested_cell.xlsx: the XML of xl/worksheets/sheet1.xml is damaged at line 2 (elements nested more than "
         "4096 deep)"},
        {fixture("nested_sst.xlsx"), "N",
         "nested_sst.xlsx: the XML of xl/sharedStrings.xml is damaged at line 2 (elements nested more than 4096 "
         "deep)"},
        {fixture("nested_workbook.xlsx"), nullptr,
         "nested_workbook.xlsx: the XML of xl/workbook.xml is damaged at line 2 (elements nested more than 4096 deep)"},
        {fixture("long_tag.xlsx"), "T",
         "long_tag.xlsx: the XML of xl/worksheets/sheet1.xml is damaged at line 2 (a tag, comment or other markup "
         "runs over more than 16 MiB)"},
        // A changed byte of a stored part is found wherever it lies: in a
        // cell, after the cells the reader needs, in the shared strings.
        {fixture("crc_cell.xlsx"), "C",
         "crc_cell.xlsx: the zip package is damaged (xl/worksheets/sheet1.xml: CRC error)"},
        {fixture("crc_after_data.xlsx"), "C",
         "crc_after_data.xlsx: the zip package is damaged (xl/worksheets/sheet1.xml: CRC error)"},
        {fixture("crc_sst.xlsx"), "C", "crc_sst.xlsx: the zip package is damaged (xl/sharedStrings.xml: CRC error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            if (c.sheet)
                wb::readSheet(c.path, c.sheet);
            else
                wb::listSheets(c.path);
            ADD_FAILURE() << "no error";
        } catch (const wb::WorkbookError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
        }
    }
}

TEST(XlsxErrors, UnpackedSizeAndSharedTextAreCapped) {
    wb::CellWindow sink(10, 10);
    wb::xlsx::Limits small;
    small.maxPartBytes = 1u << 20;  // the part unpacks to 3 MiB
    try {
        wb::xlsx::readSheet(wb::WorkbookFile(fixture("large_part.xlsx")), "Big", sink, small);
        ADD_FAILURE() << "no error";
    } catch (const wb::WorkbookError& e) {
        EXPECT_NE(std::string(e.what()).find("large_part.xlsx: xl/worksheets/sheet1.xml unpacks to more than 1 MiB"),
                  std::string::npos)
            << e.what();
    }
    // Within the default bound the same part reads.
    wb::xlsx::readSheet(wb::WorkbookFile(fixture("large_part.xlsx")), "Big", sink, wb::xlsx::Limits{});

    wb::xlsx::Limits tinyText;
    tinyText.maxSharedTextBytes = 8;
    EXPECT_THROW(wb::xlsx::readSheet(wb::WorkbookFile(fixture("basic.xlsx")), "Data", sink, tinyText),
                 wb::WorkbookError);
}

TEST(XlsxErrors, EachBoundIsCheckedAsTheTextComes) {
    struct Case {
        const char* file;
        const char* sheet;
        wb::xlsx::Limits limits;
        const char* message;  // null: reads
    };
    const auto with = [](std::uint64_t strings, std::uint64_t oneText) {
        wb::xlsx::Limits l;
        l.maxSharedStrings = strings;
        l.maxTextBytes = oneText;
        return l;
    };
    // clang-format off
    const std::vector<Case> cases = {
        // 100 empty strings: each counts, though it holds no text.
        {"empty_items.xlsx", "C", with(50, 4096),
         "empty_items.xlsx: the shared strings of xl/sharedStrings.xml hold more than 50 strings, more than is read"},
        {"empty_items.xlsx", "C", wb::xlsx::Limits{}, nullptr},
        {"long_item.xlsx", "C", with(50, 4096),
         "long_item.xlsx: the shared strings of xl/sharedStrings.xml hold a string of more than 4096 bytes, more "
         "than is read"},
        {"long_item.xlsx", "C", wb::xlsx::Limits{}, nullptr},
        // A formula's text value and an inline string of many runs, by the
        // fast scanner (which leaves them to expat) and by expat.
        {"long_value.xlsx", "Str", with(50, 4096),
         "long_value.xlsx: a cell of xl/worksheets/sheet1.xml holds more than 4096 bytes of text, more than is read"},
        {"long_value.xlsx", "Inline", with(50, 4096),
         "long_value.xlsx: a cell of xl/worksheets/sheet2.xml holds more than 4096 bytes of text, more than is read"},
        {"long_value.xlsx", "Str", wb::xlsx::Limits{}, nullptr},
        {"long_value.xlsx", "Inline", wb::xlsx::Limits{}, nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        for (const auto parser : {wb::xlsx::SheetParser::Fast, wb::xlsx::SheetParser::ExpatOnly}) {
            SCOPED_TRACE(std::string(c.file) + " / " + c.sheet + (c.message ? "" : " (default bounds)"));
            wb::CellWindow sink(10, 10);
            try {
                wb::xlsx::readSheet(wb::WorkbookFile(fixture(c.file)), c.sheet, sink, c.limits, parser);
                EXPECT_EQ(c.message, nullptr) << "no error";
                // The cell with the long text (an empty shared string makes no cell).
                const auto cells = sink.takeCells();
                const bool empty = std::string_view(c.file) == "empty_items.xlsx";
                ASSERT_EQ(cells.size(), empty ? 0u : 1u);
                if (!empty) {
                    EXPECT_EQ(cells[0].text.size(), 5000u);
                }
            } catch (const wb::WorkbookError& e) {
                EXPECT_EQ(c.message ? std::string(c.message) : std::string(), e.what());
            }
        }
    }
}

TEST(XlsxTable, EveryCellADifferentSharedStringHoldsEachTextOnce) {
    const wb::WorksheetTable t = wb::readSheet(fixture("distinct_strings.xlsx"), "D");
    ASSERT_EQ(t.columns.size(), 30u);
    ASSERT_EQ(t.rowCount, 20u);
    EXPECT_EQ(t.headers[7], "r0c7");
    for (std::size_t c = 0; c < 30; ++c)
        for (std::size_t r = 0; r < 19; ++r)
            ASSERT_EQ(t.columns[c].text(r), std::string("r").append(std::to_string(r + 1)).append("c").append(std::to_string(c)))
                << r << "," << c;
    // The last row names the string of B2's neighbour A2 in two columns.
    EXPECT_EQ(t.columns[0].text(19), "r1c0");
    EXPECT_EQ(t.columns[1].text(19), "r1c0");
    EXPECT_EQ(t.columns[2].kind(19), wb::CellKind::Empty);
    // One pool for the whole table, each text in it once.
    for (const auto& column : t.columns) EXPECT_EQ(column.pool(), t.columns[0].pool());
    EXPECT_EQ(t.columns[0].poolSize(), 20u * 30u);  // the header texts among them
}

TEST(XlsxTable, ASparseSheetCostsWhatItHolds) {
    const wb::WorksheetTable t = wb::readSheet(fixture("sparse.xlsx"), "S");
    ASSERT_EQ(t.columns.size(), 90u);
    EXPECT_EQ(t.headers[89], "H89");
    ASSERT_EQ(t.rowCount, 1048575u) << "the rows between the header and the one cell count";
    for (const auto& column : t.columns) EXPECT_EQ(column.size(), t.rowCount);
    const wb::Column& a = t.columns[0];
    EXPECT_EQ(a.kind(1048574), wb::CellKind::Number);
    EXPECT_EQ(a.number(1048574), 7.0);
    for (std::size_t row : {0u, 1u, 524288u, 1048573u}) EXPECT_EQ(a.kind(row), wb::CellKind::Empty) << row;
    EXPECT_EQ(t.columns[45].kind(1048574), wb::CellKind::Empty);
    // 94 million cells, one of them not empty: a few hundred bytes, not 850 MB.
    EXPECT_LT(t.memoryBytes(), std::size_t{64} << 10);
}

TEST(XlsxDates, IsoDatesInBothDateSystems) {
    struct Case {
        const char* text;
        bool date1904;
        bool ok;
        double serial;
    };
    const std::vector<Case> cases = {
        {"1900-01-01", false, true, 1.0},
        {"1900-02-28", false, true, 59.0},
        {"1900-03-01", false, true, 61.0},  // the 1900 system counts a 29 February 1900
        {"2020-01-01T06:00:00Z", false, true, 43831.25},
        {"1904-01-01", true, true, 0.0},
        {"12:00:00", false, true, 0.5},
        {"2020-13-01", false, false, 0.0},
        {"yesterday", false, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double serial = -1;
        EXPECT_EQ(wb::isoDateToSerial(c.text, wb::kOfficeOpenXmlDate,
                                      c.date1904 ? wb::DateSystem::Serial1904 : wb::DateSystem::Serial1900, serial),
                  c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(serial, c.serial);
        }
    }
}
