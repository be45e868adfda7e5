// The table builder's rules, fed with cells directly.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/workbook/table_builder.h"
#include "platform/workbook/workbook_reader.h"

namespace wb = velorin::workbook;

namespace {

// Checks a TableBuilder by handing it raw cells one at a time and looking at the table it
// finishes. The small makers build cells at zero-based places, build() feeds a list of them in
// order, and dump() writes a column as strings for comparing. The topmost row with a cell supplies
// the headers and is left out of the columns, whose index 0 is the next sheet row. The last two
// tests call the number and column-letter helpers directly.
wb::RawCell num(std::uint32_t r, std::uint32_t c, double v) { return {r, c, wb::RawKind::Number, v, {}}; }
wb::RawCell txt(std::uint32_t r, std::uint32_t c, std::string_view s,
                std::uint32_t shared = wb::RawCell::kNoSharedIndex) {
    // The index is set after the braces, so a text made without one carries kNoSharedIndex.
    wb::RawCell cell{r, c, wb::RawKind::Text, 0.0, s};
    cell.sharedIndex = shared;
    return cell;
}
wb::RawCell boolean(std::uint32_t r, std::uint32_t c, bool v) {
    return {r, c, wb::RawKind::Boolean, v ? 1.0 : 0.0, {}};
}
wb::RawCell error(std::uint32_t r, std::uint32_t c, std::string_view s) { return {r, c, wb::RawKind::Error, 0.0, s}; }

wb::WorksheetTable build(const std::vector<wb::RawCell>& cells) {
    wb::TableBuilder b("t.xlsx");
    for (const auto& c : cells) b.cell(c);
    return b.finish();
}

// Column contents as text for compact comparison: "" empty, "n:1.5", "s:abc".
std::vector<std::string> dump(const wb::Column& col) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < col.size(); ++i) {
        // There is no case for booleans or errors, since a finished column holds them as text and
        // they show as "s:TRUE" or "s:#DIV/0!".
        switch (col.kind(i)) {
        case wb::CellKind::Empty: out.push_back(""); break;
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

// A name may be missing, repeated or made from a number. With "A", an empty cell and a real
// "Column B", the empty one would be called "Column B" too, so it becomes "Column B (2)" and the
// real header keeps its name.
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
    EXPECT_EQ(t.headers, (Strings{"Q", "F", "Column E", "Column F"}));
    // The header cells are at row index 4, and headerRow counts from one as a sheet does.
    EXPECT_EQ(t.headerRow, 5u) << "the header row is the sheet's fifth";
    // Rows 5 to 7 make three data rows. The count is asserted before the columns are compared, so
    // a wrong span stops the test here.
    ASSERT_EQ(t.rowCount, 3u);
    EXPECT_EQ(dump(t.columns[0]), (Strings{"n:1", "", ""}));
    EXPECT_EQ(dump(t.columns[1]), (Strings{"", "", "n:2"}));
    EXPECT_EQ(dump(t.columns[2]), (Strings{"", "", ""}));
    EXPECT_EQ(dump(t.columns[3]), (Strings{"", "n:3", ""}));
}

TEST(TableBuilder, DataCellKinds) {
    // The empty text in row index 6 becomes an empty cell, yet its row remains because the number
    // in row index 7 comes after it.
    const auto t = build({txt(0, 0, "V"), num(1, 0, 1.5), txt(2, 0, "abc"), boolean(3, 0, true), boolean(4, 0, false),
                          error(5, 0, "#DIV/0!"), txt(6, 0, ""), num(7, 0, 43831)});
    ASSERT_EQ(t.rowCount, 7u);
    EXPECT_EQ(dump(t.columns[0]), (Strings{"n:1.5", "s:abc", "s:TRUE", "s:FALSE", "s:#DIV/0!", "", "n:43831"}));
}

TEST(TableBuilder, LaterCellWinsAndOrderDoesNotMatter) {
    const std::vector<wb::RawCell> rowMajor = {txt(1, 0, "A"), txt(1, 1, "B"), num(2, 0, 1), num(2, 1, 2),
                                               num(3, 0, 3)};
    // Holds the same cells as rowMajor plus an early 7 at (2, 1), which the 2 at the end must
    // replace.
    const std::vector<wb::RawCell> shuffled = {num(3, 0, 3), num(2, 1, 7),   txt(1, 1, "B"),
                                               num(2, 0, 1), txt(1, 0, "A"), num(2, 1, 2)};
    const auto a = build(rowMajor), b = build(shuffled);
    EXPECT_EQ(a.headers, b.headers);
    EXPECT_EQ(a.rowCount, b.rowCount);
    EXPECT_EQ(b.headerRow, 2u) << "a cell above the first one read moves the header row up";
    ASSERT_EQ(b.columns.size(), 2u);
    EXPECT_EQ(dump(b.columns[0]), (Strings{"n:1", "n:3"}));
    // Row index 3 has a cell in column A only, so B is filled up with an empty one to the same
    // length.
    EXPECT_EQ(dump(b.columns[1]), (Strings{"n:2", ""}));
}

TEST(TableBuilder, SharedTextsAreStoredOncePerColumn) {
    wb::TableBuilder b("t.xlsx");
    b.cell(txt(0, 0, "S"));
    // Odd rows carry shared index 1 and even rows 0, so each index stands for one text.
    for (std::uint32_t r = 1; r <= 1000; ++r) b.cell(txt(r, 0, r % 2 ? "odd" : "even", r % 2));
    b.cell(boolean(1001, 0, true));
    b.cell(boolean(1002, 0, true));
    const auto t = b.finish();
    // The three are "odd", "even" and one "TRUE" for both booleans; the header "S" is not counted
    // among the column's texts.
    EXPECT_EQ(t.columns[0].poolSize(), 3u);
    EXPECT_EQ(t.columns[0].text(0), "odd");
    EXPECT_EQ(t.columns[0].text(999), "even");
    // Index 1001 is sheet row index 1002, the second boolean, which reads the same pooled text as
    // the first.
    EXPECT_EQ(t.columns[0].text(1001), "TRUE");
}

TEST(TableBuilder, HugeSpanIsRefusedNotAllocated) {
    wb::TableBuilder b("big.xlsx");
    b.cell(num(0, 0, 1));
    // The far corner makes the span 1,048,576 by 16,384 places, though only two cells are held.
    // The refusal has to come from finish(), as an error thrown here would escape the try.
    b.cell(num(1048575, 16383, 2));
    try {
        b.finish();
        ADD_FAILURE() << "no error";
    } catch (const wb::WorkbookError& e) {
        // A result of 0 means the message starts with this text; what follows it is not checked.
        EXPECT_EQ(std::string(e.what()).rfind("big.xlsx: the sheet is too large to read", 0), 0u) << e.what();
    }
}

// Pairs on either side of a switch matter most: 99999999999 has eleven digits and stays whole,
// 1e11 has twelve and gets an exponent.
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

// The cases sit where the letters grow by one: 25 to 26 and 701 to 702.
TEST(TableBuilder, ColumnLetters) {
    // clang-format off
    const std::vector<std::pair<std::uint32_t, const char*>> cases = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
    // clang-format on
    for (const auto& [c, letters] : cases) EXPECT_EQ(wb::columnLetters(c), letters);
}
