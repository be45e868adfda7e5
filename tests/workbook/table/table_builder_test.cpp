// The table builder's rules, fed with cells directly.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/workbook/table/table_builder.h"
#include "platform/workbook/workbook_reader.h"
#include "tests/workbook/support/fixture_path.h"

namespace wb = velorin::workbook;

namespace {

// Feeds hand-made raw cells, with rows and columns counted from zero, to a TableBuilder in a
// chosen order and checks the table that finish() returns. build() does the feeding where no
// special handling is needed, and dump() turns a finished column into short strings so that it can
// be compared whole. The top row holding a cell becomes the headers, so index 0 of a column is the
// sheet row just below it, while headerRow counts from one. One test goes through readSheet() with
// fixture workbooks instead, and two of the Column tests push cells straight into a column.
wb::RawCell num(std::uint32_t r, std::uint32_t c, double v) { return {r, c, wb::RawKind::Number, v, {}}; }
wb::RawCell txt(std::uint32_t r, std::uint32_t c, std::string_view s,
                std::uint32_t shared = wb::RawCell::kNoSharedIndex) {
    wb::RawCell cell{r, c, wb::RawKind::Text, 0.0, s};
    cell.sharedIndex = shared;
    return cell;
}
// A boolean travels in the same number field as num()'s value, as 1.0 or 0.0; the kind alone tells
// the two apart.
wb::RawCell boolean(std::uint32_t r, std::uint32_t c, bool v) {
    return {r, c, wb::RawKind::Boolean, v ? 1.0 : 0.0, {}};
}
wb::RawCell error(std::uint32_t r, std::uint32_t c, std::string_view s) { return {r, c, wb::RawKind::Error, 0.0, s}; }

// The vector's order is the order of arrival, which decides which of two cells for one place
// stands. finish() comes after the last cell.
wb::WorksheetTable build(const std::vector<wb::RawCell>& cells) {
    wb::TableBuilder b("t.xlsx");
    for (const auto& c : cells) b.cell(c);
    return b.finish();
}

// Column contents as text for compact comparison: "" empty, "n:1.5", "s:abc".
std::vector<std::string> dump(const wb::Column& col) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < col.size(); ++i) {
        switch (col.kind(i)) {
        case wb::CellKind::Empty: out.push_back(""); break;
        // The stream keeps its default six significant digits, so 43831 prints whole but 1234567
        // would come out as 1.23457e+06. Expected numbers have to stay within six digits to be
        // told apart.
        case wb::CellKind::Number: {
            std::ostringstream os;
            os << "n:" << col.number(i);
            out.push_back(os.str());
            break;
        }
        case wb::CellKind::Text: out.push_back("s:" + std::string(col.text(i))); break;
        }
    }
    return out;
}

using Strings = std::vector<std::string>;

}  // namespace

// Each case is a lone header row with no data below. In the suffix case the second "Q" would
// become "Q (2)", but column C really holds that name, so it goes on to "Q (3)": real headers keep
// their names wherever they stand, and made-up ones give way.
TEST(TableBuilder, HeaderNames) {
    struct Case {
        const char* what;
        std::vector<wb::RawCell> header;
        Strings names;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"texts", {txt(0, 0, "Q"), txt(0, 1, "F")}, {"Q", "F"}},
        {"empty header cell named by its column", {txt(0, 0, "Q"), txt(0, 3, "L")}, {"Q", "Column B", "Column C", "L"}},
        {"repeats get suffixes", {txt(0, 0, "Q"), txt(0, 1, "Q"), txt(0, 2, "Q")}, {"Q", "Q (2)", "Q (3)"}},
        {"a suffix avoids a real header further right", {txt(0, 0, "Q"), txt(0, 1, "Q"), txt(0, 2, "Q (2)")},
         {"Q", "Q (3)", "Q (2)"}},
        {"a made-up name avoids a real header", {txt(0, 0, "A"), txt(0, 2, "Column B")}, {"A", "Column B (2)", "Column B"}},
        {"numbers as General shows them", {num(0, 0, 2020), num(0, 1, 0.5), num(0, 2, 1.0 / 3), num(0, 3, -7.25)},
         {"2020", "0.5", "0.333333333", "-7.25"}},
        {"booleans and errors", {boolean(0, 0, true), boolean(0, 1, false), error(0, 2, "#N/A")},
         {"TRUE", "FALSE", "#N/A"}},
        {"an empty text is an empty cell", {txt(0, 0, "A"), txt(0, 1, ""), txt(0, 2, "C")}, {"A", "Column B", "C"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(build(c.header).headers, c.names);
    }
}

TEST(TableBuilder, LeadingEmptyRowsAndColumnsAreSkipped) {
    const auto t = build({txt(4, 2, "Q"), txt(4, 3, "F"), num(5, 2, 1), num(7, 3, 2), num(6, 5, 3)});
    // The columns run from C, the leftmost with a cell, to F, which has only the 3 in row index 6.
    // E holds nothing but lies between them, so it stays as an empty column. Made-up names use the
    // sheet's letters, not the place in the table.
    EXPECT_EQ(t.headers, (Strings{"Q", "F", "Column E", "Column F"}));
    EXPECT_EQ(t.headerRow, 5u) << "the header row is the sheet's fifth";
    ASSERT_EQ(t.rowCount, 3u);
    EXPECT_EQ(dump(t.columns[0]), (Strings{"n:1", "", ""}));
    EXPECT_EQ(dump(t.columns[1]), (Strings{"", "", "n:2"}));
    EXPECT_EQ(dump(t.columns[2]), (Strings{"", "", ""}));
    EXPECT_EQ(dump(t.columns[3]), (Strings{"", "n:3", ""}));
}

// Booleans and errors end up as text in the data, and an empty text as an empty cell. Row index 6
// still counts towards the seven rows because row 7 below it holds a number.
TEST(TableBuilder, DataCellKinds) {
    const auto t = build({txt(0, 0, "V"), num(1, 0, 1.5), txt(2, 0, "abc"), boolean(3, 0, true), boolean(4, 0, false),
                          error(5, 0, "#DIV/0!"), txt(6, 0, ""), num(7, 0, 43831)});
    ASSERT_EQ(t.rowCount, 7u);
    EXPECT_EQ(dump(t.columns[0]), (Strings{"n:1.5", "s:abc", "s:TRUE", "s:FALSE", "s:#DIV/0!", "", "n:43831"}));
}

TEST(TableBuilder, LaterCellWinsAndOrderDoesNotMatter) {
    const std::vector<wb::RawCell> rowMajor = {txt(1, 0, "A"), txt(1, 1, "B"), num(2, 0, 1), num(2, 1, 2),
                                               num(3, 0, 3)};
    // The place (2, 1) gets 7 first and 2 last, so 2 must stand. The first cell is in row index 3,
    // which makes that row the top one until "B" in row index 1 arrives and moves the header
    // there.
    const std::vector<wb::RawCell> shuffled = {num(3, 0, 3), num(2, 1, 7),   txt(1, 1, "B"),
                                               num(2, 0, 1), txt(1, 0, "A"), num(2, 1, 2)};
    const auto a = build(rowMajor), b = build(shuffled);
    EXPECT_EQ(a.headers, b.headers);
    EXPECT_EQ(a.rowCount, b.rowCount);
    EXPECT_EQ(b.headerRow, 2u) << "a cell above the first one read moves the header row up";
    ASSERT_EQ(b.columns.size(), 2u);
    EXPECT_EQ(dump(b.columns[0]), (Strings{"n:1", "n:3"}));
    EXPECT_EQ(dump(b.columns[1]), (Strings{"n:2", ""}));
}

TEST(TableBuilder, SharedTextsAreStoredOnce) {
    wb::TableBuilder b("t.xlsx");
    b.cell(txt(0, 0, "S"));
    // The shared index is r % 2, so 1 goes with "odd" and 0 with "even" throughout. An index has
    // to stand for one text here, as the pool is expected to hold each text once over 1,000 rows.
    for (std::uint32_t r = 1; r <= 1000; ++r) b.cell(txt(r, 0, r % 2 ? "odd" : "even", r % 2));
    b.cell(boolean(1001, 0, true));
    b.cell(boolean(1002, 0, true));
    const auto t = b.finish();
    // The header's text counts in the pool although it is no row of the column; the two TRUE cells
    // share one entry.
    EXPECT_EQ(t.columns[0].poolSize(), 4u);  // "S", "odd", "even", "TRUE"
    EXPECT_EQ(t.columns[0].text(0), "odd");
    EXPECT_EQ(t.columns[0].text(999), "even");
    EXPECT_EQ(t.columns[0].text(1001), "TRUE");
}

TEST(TableBuilder, HugeSpanIsRefusedNotAllocated) {
    wb::TableBuilder b("big.xlsx");
    b.cell(num(0, 0, 1));
    // Two cells at opposite corners span 1,048,576 rows by 16,384 columns, about 17 billion
    // places. Both calls to cell() stand outside the try, so the refusal is expected from
    // finish().
    b.cell(num(1048575, 16383, 2));
    try {
        b.finish();
        ADD_FAILURE() << "no error";
    } catch (const wb::WorkbookError& e) {
        // rfind with position 0 can match at the start only, so this asks whether the message
        // begins with the file's name and the reason, and leaves the rest of the wording free.
        EXPECT_EQ(std::string(e.what()).rfind("big.xlsx: the sheet is too large to read", 0), 0u) << e.what();
    }
}

// The expected texts are at most eleven characters long: 99999999999 just fits, while 1e11 needs
// twelve digits and turns to an exponent. On the small side 0.0001 stays plain and 0.00001 becomes
// 1E-05. Trailing zeros are dropped.
TEST(TableBuilder, GeneralNumberText) {
    // clang-format off
    const std::vector<std::pair<double, const char*>> cases = {
        {0, "0"}, {2020, "2020"}, {0.5, "0.5"}, {-2.5, "-2.5"}, {1.0 / 3, "0.333333333"},
        {123.456789012, "123.456789"}, {0.0001, "0.0001"}, {0.00001, "1E-05"}, {1e11, "1E+11"},
        {123456789012.0, "1.23457E+11"}, {99999999999.0, "99999999999"}, {1e-300, "1E-300"},
    };
    // clang-format on
    for (const auto& [v, text] : cases) EXPECT_EQ(wb::generalNumberText(v), text) << v;
}

// Letters have no zero digit: 26 single letters and 676 pairs cover indexes 0 to 701, so 702 is
// the first with three.
TEST(TableBuilder, ColumnLetters) {
    // clang-format off
    const std::vector<std::pair<std::uint32_t, const char*>> cases = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
    // clang-format on
    for (const auto& [c, letters] : cases) EXPECT_EQ(wb::columnLetters(c), letters);
}

TEST(TableBuilder, RepeatedHeaderNamesGetSuffixesInOnePass) {
    // 3,000 headers all holding 1, and a real "1 (5)" at the end: every name
    // is unique, the made-up ones skip the real one.
    std::vector<wb::RawCell> cells;
    for (std::uint32_t c = 0; c < 3000; ++c) cells.push_back(num(0, c, 1));
    // The real name comes last, so the builder has to know all the real headers before it makes up
    // a name for the fifth column.
    cells.push_back(txt(0, 3000, "1 (5)"));
    const auto t = build(cells);
    ASSERT_EQ(t.headers.size(), 3001u);
    // Index 3 gets "1 (4)"; index 4 would get "1 (5)", finds it taken and gets "1 (6)". From there
    // the suffixes run one ahead, so index 2999 ends at 3001 rather than 3000.
    EXPECT_EQ((Strings{t.headers[0], t.headers[1], t.headers[3], t.headers[4], t.headers[2999], t.headers[3000]}),
              (Strings{"1", "1 (2)", "1 (4)", "1 (6)", "1 (3001)", "1 (5)"}));
    EXPECT_EQ(std::set<std::string>(t.headers.begin(), t.headers.end()).size(), t.headers.size());
}

TEST(TableBuilder, RowOrderInTheFileDoesNotChangeTheTable) {
    // The same cells in order, bottom-up and shuffled (with a cell written
    // twice: the later one stands), through each format's reader.
    struct Case {
        const char* file;
        const char* sheet;
    };
    // The ASSERT on the number of columns leaves this lambda before the loop could index past the
    // shorter table; the calling test goes on.
    const auto same = [](const wb::WorksheetTable& a, const wb::WorksheetTable& b) {
        EXPECT_EQ(a.headers, b.headers);
        EXPECT_EQ(a.rowCount, b.rowCount);
        EXPECT_EQ(a.headerRow, b.headerRow);
        ASSERT_EQ(a.columns.size(), b.columns.size());
        for (std::size_t i = 0; i < a.columns.size(); ++i) EXPECT_EQ(dump(a.columns[i]), dump(b.columns[i])) << i;
    };
    const auto xlsx = wb::readSheet(velorin::workbook::testing::fixturePath("rows_in_order.xlsx"), "R");
    // The ordered file's contents are pinned first. Comparing files with each other alone would
    // also pass if they were all read wrongly in the same way.
    EXPECT_EQ(xlsx.headers, (Strings{"Q", "F", "Series"}));
    EXPECT_EQ(dump(xlsx.columns[0]), (Strings{"n:0.5", "n:0.1", "", "n:0.2", ""}));
    EXPECT_EQ(dump(xlsx.columns[2]), (Strings{"s:A", "s:B", "", "s:A", ""}));
    for (const char* file : {"rows_bottom_up.xlsx", "rows_shuffled.xlsx"}) {
        SCOPED_TRACE(file);
        same(wb::readSheet(velorin::workbook::testing::fixturePath(file), "R"), xlsx);
    }
    const auto xls = wb::readSheet(velorin::workbook::testing::fixturePath("xls_rows_in_order.xls"), "R");
    EXPECT_EQ(dump(xls.columns[0]), (Strings{"n:0.5", "n:0.1", "", "n:2"}));
    SCOPED_TRACE("xls_rows_bottom_up.xls");
    same(wb::readSheet(velorin::workbook::testing::fixturePath("xls_rows_bottom_up.xls"), "R"), xls);
}

TEST(TableBuilder, CellsOutOfOrderWithRepeats) {
    // Bottom-up with a header row that moves up three times, a place written
    // twice out of order (the later cell stands), a column in order beside one
    // out of order.
    const auto t = build({num(5, 0, 5), num(5, 1, 50), num(4, 0, 4), num(3, 0, 3), num(6, 1, 60), num(4, 0, 44),
                          txt(1, 0, "A"), txt(1, 1, "B"), num(2, 0, 2)});
    // The header row moves from index 5 to 4, 3 and then 1, and the rows already read must shift
    // down with it. The 44 replaces the 4, and column A ends empty because row index 6 has a cell
    // in B only.
    EXPECT_EQ(t.headers, (Strings{"A", "B"}));
    EXPECT_EQ(t.headerRow, 2u);
    EXPECT_EQ(dump(t.columns[0]), (Strings{"n:2", "n:3", "n:44", "n:5", ""}));
    EXPECT_EQ(dump(t.columns[1]), (Strings{"", "", "", "n:50", "n:60"}));

    // Rows one above the other, then a row below them all and a place written again.
    const auto u =
        build({txt(0, 0, "H"), num(5, 0, 5), num(4, 0, 4), num(3, 0, 3), num(7, 0, 7), num(4, 0, 40), num(1, 0, 1)});
    // Rows 2 and 6 were never written, so they show as gaps, and 40 replaces the 4 read before the
    // 7.
    EXPECT_EQ(dump(u.columns[0]), (Strings{"n:1", "", "n:3", "n:40", "n:5", "", "n:7"}));
}

TEST(Column, ACopySharesItsCellsUntilOneOfThemChanges) {
    wb::Column a;
    a.pushNumber(1);
    a.pushText("x");
    const wb::Column b = a;
    EXPECT_EQ(b.memoryBytes(), a.memoryBytes());
    EXPECT_TRUE(b == a);
    a.pushNumber(3);  // the copy keeps what it had
    EXPECT_EQ(dump(b), (Strings{"n:1", "s:x"}));
    EXPECT_EQ(dump(a), (Strings{"n:1", "s:x", "n:3"}));
    // Now the copy changes and its source must stay as it was, the other way round from the push
    // into `a` above.
    wb::Column c = b;
    c.pushEmpty();
    c.pushText("y");
    EXPECT_EQ(dump(b), (Strings{"n:1", "s:x"}));
    EXPECT_EQ(dump(c), (Strings{"n:1", "s:x", "", "s:y"}));
}

TEST(Column, EmptyRowsBetweenCellsCostABitEach) {
    // Cells with gaps of every size around a word of row bits, and empty rows
    // after the last cell.
    wb::Column c;
    std::vector<std::string> want;
    // Pushes the gap into the column and the expectation together, so the two stay in step row by
    // row.
    const auto empties = [&](int n) {
        for (int i = 0; i < n; ++i) {
            c.pushEmpty();
            want.emplace_back();
        }
    };
    for (int gap : {0, 1, 62, 63, 64, 65, 200, 0, 0, 1000}) {
        empties(gap);
        c.pushNumber(gap);
        want.push_back("n:" + std::to_string(gap));
    }
    c.pushText("end");
    want.push_back("s:end");
    empties(100000);
    EXPECT_EQ(dump(c), want);
    EXPECT_EQ(c.size(), want.size());
    // The gaps add up to 1,455 rows, with 11 cells and 100,000 rows after them: 101,466 bits, or
    // about 12,700 bytes. That leaves some 3,700 bytes for the cells themselves, and a single byte
    // for each row would already break the limit.
    EXPECT_LT(c.memoryBytes(), std::size_t{16} << 10) << "101,000 rows, 11 of them with a cell";
}

TEST(Column, EveryMixOfKindsKeepsItsCells) {
    // Each column starts in the form of its first cell's kind and changes
    // form when another kind comes, also when a cell is replaced.
    struct Case {
        const char* what;
        std::vector<wb::RawCell> cells;  // after the header "H" in A1
        Strings column;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"numbers, then a text", {num(1, 0, 1), num(2, 0, 2), txt(3, 0, "x"), num(4, 0, 4)}, {"n:1", "n:2", "s:x", "n:4"}},
        {"texts, then a number", {txt(1, 0, "x"), txt(2, 0, "y"), num(3, 0, 3), txt(4, 0, "x")}, {"s:x", "s:y", "n:3", "s:x"}},
        {"a number replaced by a text", {num(1, 0, 1), num(2, 0, 2), txt(2, 0, "y")}, {"n:1", "s:y"}},
        {"a text replaced by a number", {txt(1, 0, "x"), num(1, 0, 5)}, {"n:5"}},
        {"bottom-up, a mix", {txt(4, 0, "d"), num(3, 0, 3), txt(2, 0, "b"), num(1, 0, 1)}, {"n:1", "s:b", "n:3", "s:d"}},
        {"bottom-up, a text replaced", {txt(3, 0, "c"), txt(2, 0, "b"), num(2, 0, 2)}, {"", "n:2", "s:c"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The header goes in first and holds row 0, so row 1 is data even if nothing is written
        // there. That is why the last case starts with an empty cell.
        std::vector<wb::RawCell> cells = {txt(0, 0, "H")};
        cells.insert(cells.end(), c.cells.begin(), c.cells.end());
        EXPECT_EQ(dump(build(cells).columns[0]), c.column);
    }
}
