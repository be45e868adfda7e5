// The .xls reader over small fixtures (tests/workbook/xls/make_xls_fixtures.py):
// sheet lists, the cells of each record kind, and the files it must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "platform/workbook/base/workbook_file.h"
#include "platform/workbook/workbook_reader.h"
#include "platform/workbook/xls/xls_reader.h"
#include "platform/workbook/xls/xls_text.h"
#include "tests/workbook/support/entry_points.h"

namespace velorin::workbook {
namespace {

// Reads .xls fixtures with xls::listSheets and xls::readSheet and compares sheet lists, cells and
// error messages with tables of expected values. For cells, the reader hands RawCell records to
// RecordingSink, which stores them as Cell values; show() then turns both the received and the
// expected cells into text, so one comparison covers place, kind and value. The parameterized
// suites run one test per table row. The last suites leave files aside and give bytes and UTF-16
// straight to the text decoders.
std::string fixture(const std::string& name) { return std::string(VELORIN_FIXTURES) + "/" + name; }

// Keeps a boolean apart from a number: true shows as b:true, not as n:1.
struct Bool {
    bool v;
};
// A type of its own, because a bare std::string would be the same variant alternative as a text,
// and the text #N/A could not be told from the error #N/A.
struct Err {
    std::string v;
};
using Value = std::variant<double, std::string, Bool, Err>;

struct Cell {
    std::uint32_t row, col;
    Value value;
};

// Puts place, kind and value into one line, such as (1,0) n:1.5. The kind letter is part of the
// text, so a number and a text that look alike still differ.
std::string show(const Cell& c) {
    std::string s = "(" + std::to_string(c.row) + "," + std::to_string(c.col) + ") ";
    if (auto d = std::get_if<double>(&c.value)) {
        char buf[64];
        // Seventeen significant digits tell two different finite doubles apart, so equal text
        // means equal value: 0.1 shows as 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "n:%.17g", *d);
        return s + buf;
    }
    if (auto t = std::get_if<std::string>(&c.value)) return s + "s:\"" + *t + "\"";
    if (auto b = std::get_if<Bool>(&c.value)) return s + (b->v ? "b:true" : "b:false");
    return s + "e:" + std::get<Err>(c.value).v;
}

// Keeps the cells in the order they arrive, since the tables check order as well as content.
class RecordingSink : public CellSink {
public:
    void cell(const RawCell& c) override {
        switch (c.kind) {
        case RawKind::Number: cells.push_back({c.row, c.col, c.number}); break;
        // The text is copied into a string of its own, so it does not depend on the RawCell after
        // this call returns.
        case RawKind::Text: cells.push_back({c.row, c.col, std::string(c.text)}); break;
        case RawKind::Boolean: cells.push_back({c.row, c.col, Bool{c.number != 0.0}}); break;
        case RawKind::Error: cells.push_back({c.row, c.col, Err{std::string(c.text)}}); break;
        }
        // Counts only the texts that came with a shared index, which is how the test of the long
        // string table knows that its cells used that table.
        if (c.kind == RawKind::Text && c.sharedIndex != RawCell::kNoSharedIndex) ++sharedTexts;
    }
    std::vector<Cell> cells;
    int sharedTexts = 0;
};

std::vector<std::string> shown(const std::vector<Cell>& cells) {
    std::vector<std::string> out;
    for (const auto& c : cells) out.push_back(show(c));
    return out;
}

std::vector<Cell> readCells(const std::string& file, const std::string& sheet) {
    RecordingSink sink;
    xls::readSheet(WorkbookFile(fixture(file)), sheet, sink);
    return sink.cells;
}

// ------------------------------------------------------------ sheet lists

struct SheetListCase {
    const char* file;
    std::vector<SheetInfo> sheets;
};

class XlsSheetList : public testing::TestWithParam<SheetListCase> {};

TEST_P(XlsSheetList, ListsWorksheetsInOrderWithHiddenFlags) {
    const auto& tc = GetParam();
    auto got = xls::listSheets(WorkbookFile(fixture(tc.file)));
    // Must stop on a different length, because the loop indexes both lists by the same i.
    ASSERT_EQ(got.size(), tc.sheets.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, tc.sheets[i].name) << i;
        EXPECT_EQ(got[i].hidden, tc.sheets[i].hidden) << got[i].name;
    }
}

// xls_bad_sheet_offset.xls lists both its sheets here, while XlsErrors expects reading either of
// them to fail: a bad offset matters only once the sheet itself is read. In the same way a loop
// past the stream's end is accepted here, and xls_fat_cycle.xls is refused there.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, XlsSheetList,
    testing::Values(
        // chart sheet and Excel 4 macro sheet left out; very hidden counts as hidden
        SheetListCase{"xls_biff8_records.xls", {{"Data", false}, {"Hidden", true}, {"Очень скрытый", true}}},
        SheetListCase{"xls_raw_biff8.xls", {{"Data", false}, {"Hidden", true}, {"Очень скрытый", true}}},
        SheetListCase{"xls_biff5_cp1251.xls", {{"Данные", false}, {"Other", true}}},
        SheetListCase{"xls_biff5_cp1252.xls", {{"Données", false}, {"Other", true}}},
        SheetListCase{"xls_xlwt_basic.xls", {{"Samples", false}, {"Hidden sheet", true}, {"Many strings", false}}},
        SheetListCase{"xls_sst_count_lies.xls", {{"S", false}}},
        SheetListCase{"xls_bad_sheet_offset.xls", {{"Far", false}, {"Askew", false}}},
        // a sector chain that runs on and loops past the stream's size: the
        // stream's own sectors are sound
        SheetListCase{"xls_fat_cycle_after_end.xls", {{"Data", false}, {"Hidden", true}, {"Очень скрытый", true}}},
        // the directory's sector chain loops on itself; a directory entry is
        // its own sibling: the compound-file layer stops, and the stream reads
        SheetListCase{"xls_dir_chain_cycle.xls", {{"Data", false}, {"Hidden", true}, {"Очень скрытый", true}}},
        SheetListCase{"xls_dir_sibling_loop.xls", {{"Data", false}, {"Hidden", true}, {"Очень скрытый", true}}}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so
        // xls_raw_biff8.xls becomes xls_raw_biff8_xls. The names must stay unique within the
        // suite.
        std::string n = info.param.file;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// ------------------------------------------------------------ cells

struct CellsCase {
    const char* label;
    const char* file;
    const char* sheet;
    std::vector<Cell> cells;  // in the order the sink must receive them
};

class XlsCells : public testing::TestWithParam<CellsCase> {};

TEST_P(XlsCells, GivesEveryNonEmptyCellWithItsKind) {
    const auto& tc = GetParam();
    auto got = readCells(tc.file, tc.sheet);
    EXPECT_EQ(shown(got), shown(tc.cells));
}

// clang-format off
const std::vector<Cell> kBiff8Data = {
    // SST: plain, cut by CONTINUE into two-byte characters, rich text with its
    // runs in the CONTINUE, phonetic data, empty (left out), characters all in
    // the next CONTINUE, a string opening a CONTINUE; index 77 is out of range
    // and gives nothing.
    {0, 0, std::string("Sample")}, {0, 1, std::string("QuartzΩμέγ")}, {0, 2, std::string("Feldspar")},
    {0, 3, std::string("Lithi")}, {0, 5, std::string("Ab✓d")}, {0, 7, std::string("Ünïcødé ✓")},
    // NUMBER, RK integer, RK integer/100, RK float, RK float/100
    {1, 0, 1.5}, {1, 1, -42.0}, {1, 2, 1234 / 100.0}, {1, 3, 0.5}, {1, 4, 2.5 / 100.0},
    // MULRK
    {2, 1, 7.0}, {2, 2, -3 / 100.0}, {2, 3, -1.75},
    // LABEL compressed and wide, empty LABEL left out, RSTRING
    {3, 0, std::string("Label text")}, {3, 1, std::string("Ελληνικά")}, {3, 3, std::string("Rich label")},
    // FORMULA: number; text through SHRFMLA + STRING; boolean; error; empty
    // text left out; text in STRING + CONTINUE switching width; text whose
    // STRING record is missing gives nothing
    {4, 0, 0.25}, {4, 1, std::string("from formula")}, {4, 2, Bool{true}}, {4, 3, Err{"#DIV/0!"}},
    {4, 5, std::string("abcdéf✓")}, {4, 7, 8.0},
    // BOOLERR
    {5, 0, Bool{true}}, {5, 1, Bool{false}}, {5, 2, Err{"#NULL!"}}, {5, 3, Err{"#DIV/0!"}},
    {5, 4, Err{"#VALUE!"}}, {5, 5, Err{"#REF!"}}, {5, 6, Err{"#NAME?"}}, {5, 7, Err{"#NUM!"}},
    {5, 8, Err{"#N/A"}}, {5, 9, Err{"#ERR99!"}},
    // BLANK and MULBLANK give nothing, nor does a cell beyond column 256; the
    // embedded chart's cell is not the sheet's; the sheet goes on after it.
    {7, 0, 3.0},
};
// clang-format on

std::vector<Cell> biff5Cells(const std::string& a, const std::string& b, const std::string& c) {
    // clang-format off
    return {{0, 0, a}, {0, 1, b}, {1, 0, 2.5}, {1, 1, 10.0}, {1, 2, 1.0}, {1, 3, 2.0},
            {2, 0, c}, {2, 1, -0.125}, {2, 2, Bool{false}}, {2, 3, Err{"#N/A"}}, {3, 0, Bool{true}}};
    // clang-format on
}

// The compound file and the bare stream share kBiff8Data, so the same cells must come out of both
// containers. The two BIFF5 files share their numbers, booleans and errors through biff5Cells and
// differ in three texts, which puts the code page to the test. The sheet Hidden expects no cells
// at all: an empty sheet is a result and not an error.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, XlsCells,
    testing::Values(
        CellsCase{"biff8_records", "xls_biff8_records.xls", "Data", kBiff8Data},
        CellsCase{"bare_biff8_stream", "xls_raw_biff8.xls", "Data", kBiff8Data},
        CellsCase{"biff8_empty_hidden", "xls_biff8_records.xls", "Hidden", {}},
        CellsCase{"biff5_cp1251", "xls_biff5_cp1251.xls", "Данные", biff5Cells("Кварц", "Полевой шпат", "Обломки")},
        CellsCase{"biff5_cp1252", "xls_biff5_cp1252.xls", "Données",
                  biff5Cells("Quartz €", "Feldspath œ", "«Lithique»")},
        CellsCase{"biff5_second_sheet", "xls_biff5_cp1252.xls", "Other", {{0, 0, 1.0}}},
        CellsCase{
            "sst_count_lies", "xls_sst_count_lies.xls", "S", {{0, 0, std::string("one")}, {0, 1, std::string("two")}}},
        CellsCase{"xlwt_samples",
                  "xls_xlwt_basic.xls",
                  "Samples",
                  {{0, 0, std::string("Sample")},
                   {0, 1, std::string("Q")},
                   {0, 2, std::string("F")},
                   {0, 3, std::string("L")},
                   {1, 0, std::string("A-1")},
                   {1, 1, 0.5},
                   {1, 2, 0.25},
                   {1, 3, 0.25},
                   {2, 0, std::string("Ärö")},
                   {2, 1, 12.0},
                   {2, 2, -3.5},
                   {2, 3, 1e-7},
                   {3, 0, std::string("A-1")},
                   {3, 1, 100000.0},
                   {3, 2, 0.1},
                   {3, 3, 1099511627776.0},
                   {5, 0, Bool{true}}}},
        CellsCase{"xlwt_hidden", "xls_xlwt_basic.xls", "Hidden sheet", {{0, 0, std::string("x")}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(XlsCells, SharedStringTableSpreadOverManyContinueRecords) {
    // xlwt splits its 3,000-string table over CONTINUE records, cutting some
    // strings; every cell must still come out whole.
    RecordingSink sink;
    xls::readSheet(WorkbookFile(fixture("xls_xlwt_basic.xls")), "Many strings", sink);
    // Makes the indexing below valid: 1,500 rows of two cells each.
    ASSERT_EQ(sink.cells.size(), 3000u);
    // All of them must come through the shared table, none as text of its own.
    EXPECT_EQ(sink.sharedTexts, 3000);
    for (std::uint32_t i = 0; i < 1500; ++i) {
        char a[32], b[32];
        std::snprintf(a, sizeof a, "string number %04u", i);
        std::snprintf(b, sizeof b, "строка %04u", i);
        // Row i holds cells 2i and 2i + 1: for i = 7 these are cells 14 and 15, "string number
        // 0007" and "строка 0007".
        const Cell& ca = sink.cells[2 * i];
        const Cell& cb = sink.cells[2 * i + 1];
        ASSERT_EQ(show(ca), show(Cell{i, 0, std::string(a)}));
        ASSERT_EQ(show(cb), show(Cell{i, 1, std::string(b)}));
    }
}

// ------------------------------------------------------------ refusals

enum class Op { List, Read };

struct ErrorCase {
    const char* label;
    const char* file;
    Op op;
    // Used by Op::Read alone; the List rows leave it empty.
    const char* sheet;
    std::vector<const char*> says;  // the message holds each of these
};

class XlsErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(XlsErrors, FailsWithAMessageNamingFileAndCause) {
    const auto& tc = GetParam();
    // Only a WorkbookError is accepted; an exception of another type leaves the test body, and
    // GoogleTest reports it as a failure.
    try {
        if (tc.op == Op::List) {
            xls::listSheets(WorkbookFile(fixture(tc.file)));
        } else {
            RecordingSink sink;
            xls::readSheet(WorkbookFile(fixture(tc.file)), tc.sheet, sink);
        }
        ADD_FAILURE() << "no error";
    } catch (const WorkbookError& e) {
        std::string msg = e.what();
        // The message opens with the bare file name, although the reader was given the full path.
        EXPECT_EQ(msg.rfind(std::string(tc.file) + ": ", 0), 0u) << msg;
        for (const char* part : tc.says) EXPECT_NE(msg.find(part), std::string::npos) << msg;
    }
}

// xls_encrypted.xls must be refused both when listed and when read. Chart1 is in its file, but as
// it is a chart sheet, asking for it gives the same message as a name that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, XlsErrors,
    testing::Values(
        ErrorCase{"filepass", "xls_encrypted.xls", Op::List, "", {"encrypted"}},
        ErrorCase{"filepass_read", "xls_encrypted.xls", Op::Read, "Data", {"encrypted"}},
        ErrorCase{"encrypted_package", "xls_encrypted_package.xls", Op::List, "", {"encrypted"}},
        ErrorCase{"biff4_workbook", "xls_biff4.xls", Op::List, "", {"Excel 4.0 workbook", "unsupported version"}},
        ErrorCase{"biff3_worksheet", "xls_biff3.xls", Op::List, "", {"Excel 3.0 worksheet", "unsupported version"}},
        ErrorCase{"biff4_in_compound", "xls_biff4_in_compound.xls", Op::List, "", {"Excel 4.0", "unsupported version"}},
        ErrorCase{"unknown_version", "xls_unknown_version.xls", Op::List, "", {"unknown BIFF version (0x0700)"}},
        ErrorCase{"no_workbook_stream", "xls_no_workbook_stream.xls", Op::List, "", {"not an Excel workbook"}},
        ErrorCase{"record_overrun", "xls_record_overrun.xls", Op::List, "", {"damaged"}},
        ErrorCase{"sheet_offset_beyond", "xls_bad_sheet_offset.xls", Op::Read, "Far", {"\"Far\"", "damaged"}},
        ErrorCase{"sheet_offset_askew", "xls_bad_sheet_offset.xls", Op::Read, "Askew", {"\"Askew\"", "damaged"}},
        ErrorCase{"truncated", "xls_truncated.xls", Op::List, "", {"damaged"}},
        ErrorCase{"garbage_after_header", "xls_garbage_after_header.xls", Op::List, "", {"damaged"}},
        ErrorCase{"sector_chain_cycle", "xls_fat_cycle.xls", Op::List, "", {"damaged"}},
        ErrorCase{"sector_chain_beyond_file", "xls_fat_beyond_file.xls", Op::List, "", {"damaged"}},
        ErrorCase{"sector_chain_into_fat", "xls_fat_into_fat.xls", Op::List, "", {"damaged"}},
        ErrorCase{
            "no_such_sheet", "xls_biff8_records.xls", Op::Read, "Nope", {"the sheet \"Nope\" is not in this workbook"}},
        ErrorCase{"chart_sheet_is_no_worksheet",
                  "xls_biff8_records.xls",
                  Op::Read,
                  "Chart1",
                  {"the sheet \"Chart1\" is not in this workbook"}},
        ErrorCase{"missing_file", "no_such_file.xls", Op::List, "", {"does not exist"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(XlsErrors, NeitherCompoundFileNorBiffStream) {
    auto path = std::filesystem::temp_directory_path() / "velorin_xls_test_plain.xls";
    {
        // The inner block closes the stream, so the text is written out before the reader opens
        // the file.
        std::ofstream out(path, std::ios::binary);
        out << "Sample,Q,F,L\n";
    }
    EXPECT_THROW(xls::listSheets(WorkbookFile(path.string())), WorkbookError);
    std::filesystem::remove(path);
}

TEST(XlsErrors, ABareStreamIsMeasuredBeforeItIsRead) {
    // A BOF and then zeros: 300 MiB of them (a sparse file, no disk taken) are
    // refused before a byte is read; 4 KiB of them list no worksheet.
    const auto path = std::filesystem::temp_directory_path() / "velorin_xls_test_bare_zeros.xls";
    // overwrite_existing lets the copy succeed when an earlier run left its file behind.
    std::filesystem::copy_file(fixture("xls_bare_zeros.xls"), path, std::filesystem::copy_options::overwrite_existing);
    // Growing a file this way fills it with zeros: 300 << 20 is 314,572,800 bytes, against a limit
    // of 256 MiB, or 268,435,456.
    std::filesystem::resize_file(path, std::uintmax_t{300} << 20);
    try {
        xls::listSheets(WorkbookFile(path.string()));
        ADD_FAILURE() << "no error";
    } catch (const WorkbookError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "velorin_xls_test_bare_zeros.xls: this bare BIFF stream (outside a compound file) holds 300 MiB, "
                  "more than the 256 MiB read");
    }
    std::filesystem::remove(path);
    // The small stream gives an empty list without an error. workbook-dump turns the same fixture
    // into a failure, so that refusal is made above this function.
    EXPECT_TRUE(xls::listSheets(WorkbookFile(fixture("xls_bare_zeros.xls"))).empty());
}

// ------------------------------------------------------------ text decoding

struct CodepageCase {
    std::uint16_t codepage;
    std::string bytes;
    std::string utf8;
};

class XlsCodepage : public testing::TestWithParam<CodepageCase> {};

TEST_P(XlsCodepage, DecodesToUtf8) {
    xls::CodepageDecoder d(GetParam().codepage);
    EXPECT_EQ(d.decode(GetParam().bytes), GetParam().utf8);
}

// The letter é shows the choice of table: it is E9 in 1252, 82 in 850 and 8E in 10000. In 932 a
// character may take two bytes, so 93 FA 96 7B gives two characters; the lone lead byte 89 becomes
// U+FFFD, written EF BF BD in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    CodePages, XlsCodepage,
    testing::Values(CodepageCase{1252, "Caf\xE9 \x80\x9C", "Café €œ"},
                    CodepageCase{32769, "\x80", "€"},  // 0x8001: Windows-1252 as Excel 2.x wrote it
                    CodepageCase{367, "plain", "plain"}, CodepageCase{4242, "\xE9", "é"},  // unknown: Windows-1252
                    CodepageCase{1251, "\xCA\xE2\xE0\xF0\xF6", "Кварц"}, CodepageCase{1250, "\x8A\xE8", "Šč"},
                    CodepageCase{850, "\x82\x9B", "éø"}, CodepageCase{932, "\x93\xFA\x96\x7B", "日本"},
                    CodepageCase{932, "a\x89", "a\xEF\xBF\xBD"},  // a lead byte with no trail byte
                    CodepageCase{10000, "\x8E", "é"}, CodepageCase{32768, "\xA5", "•"}));

TEST(XlsUtf16, SurrogatePairsAndStrayHalves) {
    std::string out;
    // The literal holds U+1F600 as two units, D83D and DE00; they must join into one sequence of
    // four bytes instead of two broken ones.
    xls::appendUtf8(out, u"a\U0001F600b");
    EXPECT_EQ(out,
              "a\xF0\x9F\x98\x80"
              "b");
    // appendUtf8 adds to what is there, so the first result has to go.
    out.clear();
    // An array of units, because a literal cannot name a lone surrogate by a universal character
    // name. It has no closing zero, so its length is passed below.
    const char16_t stray[] = {u'x', 0xD800, u'y', 0xDC00};
    xls::appendUtf8(out, std::u16string_view(stray, 4));
    // Each half becomes U+FFFD, and the y after the high half is kept, not swallowed as its
    // partner.
    EXPECT_EQ(out, "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

}  // namespace
}  // namespace velorin::workbook
