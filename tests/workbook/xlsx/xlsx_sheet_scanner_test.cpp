// The fast scanner of a worksheet's <sheetData> against expat: every .xlsx
// fixture and every corpus workbook gives the same cells, in the same order,
// or the same error, through both; and hand-made sheets show the markup the
// scanner leaves to expat (prefixes, CDATA, comments, unknown entities, ...)
// and the markup it takes itself (entities, white space and quotes in tags,
// attributes in any order, missing references) with their expected cells.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/workbook/base/cell_sink.h"
#include "platform/workbook/workbook_reader.h"
#include "platform/workbook/xlsx/xlsx_reader.h"
#include "tests/workbook/support/entry_points.h"
#include "tests/workbook/support/expected_cells.h"
#include "tests/workbook/support/one_sheet_xlsx.h"

namespace fs = std::filesystem;
namespace wb = velorin::workbook;
namespace xlsx = velorin::workbook::xlsx;

using velorin::workbook::test_support::xlsxFilesIn;

namespace {

// The fields of a RawCell copied into owned storage, so two whole readings can be compared after
// both parsers have finished. The defaulted comparison takes in each field: number must be equal,
// not merely near, and two cells with the same text but a different sharedIndex count as
// different.
struct Seen {
    std::uint32_t row, col;
    wb::RawKind kind;
    double number;
    std::string text;
    std::uint32_t sharedIndex;
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison of Seen values fails;
// without it the report would fall back to raw bytes. The kind is shown as its underlying number.
void PrintTo(const Seen& s, std::ostream* os) {
    *os << "[" << s.row << "," << s.col << "," << static_cast<int>(s.kind) << "," << s.number << ",\"" << s.text
        << "\"," << s.sharedIndex << "]";
}

// Every cell as it arrives, duplicates and order kept.
class Recorder : public wb::CellSink {
public:
    // The text is copied into a std::string, so the record does not depend on the reader's buffer
    // once this call returns.
    void cell(const wb::RawCell& c) override {
        cells.push_back({c.row, c.col, c.kind, c.number, std::string(c.text), c.sharedIndex});
    }
    std::vector<Seen> cells;
};

// What one reading gave. Both members can be filled at once: a sheet that fails part way leaves
// the cells delivered before the failure beside the error text.
struct Outcome {
    std::vector<Seen> cells;
    std::string error;  // empty when the sheet was read
};

// Only WorkbookError becomes part of the outcome; an exception of another type leaves this
// function and fails the test that called it. The limits are the defaults.
Outcome read(const std::string& path, const std::string& sheet, xlsx::SheetParser parser) {
    Recorder r;
    Outcome o;
    try {
        xlsx::readSheet(wb::WorkbookFile(path), sheet, r, xlsx::Limits{}, parser);
    } catch (const wb::WorkbookError& e) {
        o.error = e.what();
    }
    // Taken after the catch, so the cells that arrived before an error are kept. The comparisons
    // therefore also require both parsers to have delivered the same cells up to the point of
    // failure.
    o.cells = std::move(r.cells);
    return o;
}

// Reads every sheet of `path` through both parsers and compares.
void expectSamePaths(const std::string& path) {
    SCOPED_TRACE(path);
    std::vector<wb::SheetInfo> sheets;
    try {
        sheets = xlsx::listSheets(wb::WorkbookFile(path), xlsx::Limits{});
    } catch (const wb::WorkbookError&) {
        // Listing the sheets involves no choice of parser, so a workbook that fails here has
        // nothing to compare. Fixtures that are broken at this level are passed over without
        // failing the test.
        return;  // no sheet to read
    }
    for (const auto& s : sheets) {
        SCOPED_TRACE(s.name);
        // The file is opened anew for each reading, so neither parser sees state left by the
        // other.
        const Outcome fast = read(path, s.name, xlsx::SheetParser::Fast);
        const Outcome expat = read(path, s.name, xlsx::SheetParser::ExpatOnly);
        // The whole message must agree, including a part name or line number in it, so the fast
        // path has to report damage exactly as expat does.
        EXPECT_EQ(fast.error, expat.error);
        EXPECT_EQ(fast.cells, expat.cells);
    }
}

TEST(XlsxSheetScanner, FixturesReadTheSameThroughBothParsers) {
    const fs::path fixtures(VELORIN_FIXTURES);
    auto files = xlsxFilesIn(fixtures);
    const auto crash = xlsxFilesIn(fixtures / "crash");
    files.insert(files.end(), crash.begin(), crash.end());
    // Guards against a wrong or empty folder, with which the loop below would compare nothing and
    // still pass. The count covers both folders together.
    ASSERT_GT(files.size(), 10u);
    for (const auto& f : files) expectSamePaths(f);
}

TEST(XlsxSheetScanner, CorpusReadsTheSameThroughBothParsers) {
    const fs::path corpus = fs::path(VELORIN_SHARED_WORKBOOKS) / "corpus" / "files";
    // The corpus is optional: without its folder the test is reported as skipped, not failed, and
    // the macro returns before the loop.
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    for (const auto& f : xlsxFilesIn(corpus)) expectSamePaths(f);
}

// A one-sheet workbook around the given worksheet XML, with the shared
// strings "Alpha" (0) and "Beta" (1).
class Workbook {
public:
    // The file is written here and removed by the destructor, so the object must live for as long
    // as path() is being read.
    explicit Workbook(const std::string& sheetXml) {
        // The process id keeps test processes running side by side apart, and the counter keeps
        // the objects within one process apart: in process 4242 the first two names end in
        // 4242-0.xlsx and 4242-1.xlsx.
        path_ = (fs::temp_directory_path() /
                 ("velorin-scanner-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++) + ".xlsx"))
                    .string();
        velorin::workbook::test_support::writeOneSheetXlsx(path_, "S", sheetXml,
                                                           "<si><t>Alpha</t></si><si><t>Beta</t></si>");
    }
    ~Workbook() { fs::remove(path_); }
    const std::string& path() const { return path_; }

private:
    static inline int counter_ = 0;
    std::string path_;
};

const std::string& kMain = velorin::workbook::test_support::kSpreadsheetMain;

// Wraps rows into a whole worksheet part, with an element before and after sheetData so that a
// parser also has to pass markup outside the cells. The dimension stays A1:C3 whatever the rows
// hold; cases with cells far beyond it still expect them all. Another decl changes the declared
// encoding, as the Latin-1 case does.
std::string sheet(const std::string& sheetData,
                  const std::string& decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>") {
    return decl + "<worksheet xmlns=\"" + kMain + "\"><dimension ref=\"A1:C3\"/><sheetData>" + sheetData +
           "</sheetData><pageMargins left=\"0.7\"/></worksheet>";
}

constexpr auto N = wb::RawKind::Number;
constexpr auto T = wb::RawKind::Text;
constexpr auto B = wb::RawKind::Boolean;
// Marks a cell whose text or value does not come from the shared strings.
constexpr std::uint32_t kNone = wb::RawCell::kNoSharedIndex;

// Rows and columns count from 0 here, while references in the XML count from 1: B1 holding 1.5 is
// num(0, 1, 1.5).
Seen num(std::uint32_t r, std::uint32_t c, double v) { return {r, c, N, v, "", kNone}; }
Seen txt(std::uint32_t r, std::uint32_t c, std::string s) { return {r, c, T, 0, std::move(s), kNone}; }
// Knows only the two strings that Workbook writes, so i must be 0 or 1. Text and index are both
// expected, since the reader passes on both.
Seen shared(std::uint32_t r, std::uint32_t c, std::uint32_t i) { return {r, c, T, 0, i == 0 ? "Alpha" : "Beta", i}; }

struct SheetCase {
    const char* what;
    // Kept whole, not just as rows, so that a case can supply its own root element, prefixes,
    // declaration or a part that breaks off.
    std::string xml;          // the whole worksheet part
    std::vector<Seen> cells;  // expected, in order
    // Such a case leaves cells empty, and that list is not compared. The error only has to be
    // there; its wording is checked by comparing the two parsers.
    bool damaged = false;     // both parsers report damaged XML
};

std::vector<SheetCase> sheetCases() {
    // Binds the prefix x to the same namespace as the plain names, which makes x:row and row the
    // same element to a parser that resolves namespaces.
    const std::string ns = "xmlns:x=\"" + kMain + "\"";
    // In the case without references, the empty second cell yields nothing but still uses up
    // column B, so the third lands in C1, (0, 2). The next row becomes row 2, and the cell after
    // C2 is D2, (1, 3). In the line-end case a literal CR LF or CR becomes LF, while the CR
    // written as a character reference stays. In the white-space case the value " 1 " still serves
    // as shared index 1, giving Beta.
    return {
        {"the plain shape",
         sheet("<row r=\"1\" spans=\"1:3\"><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>1.5</v></c>"
               "<c r=\"C1\" t=\"b\"><v>1</v></c></row>"),
         {shared(0, 0, 0), num(0, 1, 1.5), {0, 2, B, 1, "", kNone}}},
        {"prefixed elements throughout",
         "<?xml version=\"1.0\"?><x:worksheet " + ns +
             "><x:sheetData><x:row r=\"2\"><x:c r=\"B2\"><x:v>7</x:v>"
             "</x:c></x:row></x:sheetData></x:worksheet>",
         {num(1, 1, 7)}},
        {"a prefixed cell in a plain row",
         sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c><x:c " + ns + " r=\"B1\"><x:v>2</x:v></x:c></row>"),
         {num(0, 0, 1), num(0, 1, 2)}},
        {"CDATA in a value",
         sheet("<row r=\"1\"><c r=\"A1\" t=\"str\"><v><![CDATA[a<b&c]]></v></c></row>"),
         {txt(0, 0, "a<b&c")}},
        {"a comment between cells, after a first row",
         sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c><!-- x -->"
               "<c r=\"B2\"><v>3</v></c></row>"),
         {num(0, 0, 1), num(1, 0, 2), num(1, 1, 3)}},
        {"a processing instruction in a row",
         sheet("<row r=\"1\"><?app hint?><c r=\"A1\"><v>4</v></c></row>"),
         {num(0, 0, 4)}},
        {"predefined entities and character references",
         sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a &amp; b &lt;&gt; &quot;&apos; &#65;&#x42;"
               " &#x1F600;</t></is></c></row>"),
         {txt(0, 0, "a & b <> \"' AB \xF0\x9F\x98\x80")}},
        {"an undefined entity", sheet("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>&nbsp;</v></c></row>"), {}, true},
        {"a reference to a character XML does not allow",
         sheet("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a&#1;</v></c></row>"),
         {},
         true},
        {"white space around attributes",
         sheet("<row  r = \"1\"\n><c\tr=\"A1\"\n t = \"s\" ><v> 1 </v ></c ></row >"),
         {shared(0, 0, 1)}},
        {"single-quoted attributes", sheet("<row r='1'><c r='B1' t='s'><v>0</v></c></row>"), {shared(0, 1, 0)}},
        {"attributes in any order",
         sheet("<row spans=\"1:2\" r=\"3\"><c t=\"s\" s=\"4\" r=\"B3\"><v>1</v></c></row>"),
         {shared(2, 1, 1)}},
        {"rows and cells without references",
         sheet("<row><c><v>1</v></c><c/><c><v>3</v></c></row><row><c r=\"C2\"><v>4</v></c><c><v>5</v></c></row>"),
         {num(0, 0, 1), num(0, 2, 3), num(1, 2, 4), num(1, 3, 5)}},
        {"empty rows, cells and values",
         sheet("<row r=\"1\"/><row r=\"2\"><c r=\"A2\"/><c r=\"B2\"><v/></c><c r=\"C2\" t=\"inlineStr\"><is/></c>"
               "</row><row r=\"3\"><c r=\"A3\"><v>6</v></c></row>"),
         {num(2, 0, 6)}},
        {"formulas are skipped, their values kept",
         sheet("<row r=\"1\"><c r=\"A1\"><f>SUM(B1:C1)&amp;\"x\"</f><v>3</v></c><c r=\"B1\"><f t=\"shared\" "
               "ref=\"B1:B3\" si=\"0\"/><v>2</v></c><c r=\"C1\"><f>1+1</f></c></row>"),
         {num(0, 0, 3), num(0, 1, 2)}},
        {"line ends are normalised, a referenced carriage return is kept",
         sheet("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a&#13;b\r\nc\rd</v></c></row>"),
         {txt(0, 0, "a\rb\nc\nd")}},
        {"a prefixed r on a row", sheet("<row xmlns:p=\"urn:p\" p:r=\"5\"><c><v>1</v></c></row>"), {num(4, 0, 1)}},
        {"a duplicate attribute", sheet("<row r=\"1\"><c r=\"A1\" r=\"B1\"><v>1</v></c></row>"), {}, true},
        {"no white space between attributes", sheet("<row r=\"1\"><c r=\"A1\"t=\"s\"><v>1</v></c></row>"), {}, true},
        {"a cell left open", sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></row>"), {}, true},
        {"a part that ends inside sheetData",
         "<worksheet xmlns=\"" + kMain + "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v>",
         {},
         true},
        {"rich text and phonetic runs in an inline string",
         sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>Gr</t></r><r><rPr><b/></rPr><t>ès</t></r>"
               "<rPh sb=\"0\" eb=\"1\"><t>X</t></rPh></is></c></row>"),
         {txt(0, 0, "Grès")}},
        {"several t in an inline string, with xml:space",
         sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> a </t><t>b</t></is></c></row>"),
         {txt(0, 0, " a b")}},
        {"text between elements", sheet("<row r=\"1\">x<c r=\"A1\"><v>1</v>y</c></row>"), {num(0, 0, 1)}},
        {"a greater-than sign in an attribute value",
         sheet("<row r=\"1\"><c r=\"A1\" s=\">\"><v>1</v></c></row>"),
         {num(0, 0, 1)}},
        {"UTF-8 text",
         sheet("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>Grès – 石英</v></c></row>"),
         {txt(0, 0, "Grès – 石英")}},
        {"a byte that is not UTF-8", sheet("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a\xE9</v></c></row>"), {}, true},
        {"a Latin-1 part",
         sheet("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>Gr\xE8s</v></c></row>",
               "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"),
         {txt(0, 0, "Grès")}},
        {"]]> in text", sheet("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a]]>b</v></c></row>"), {}, true},
        {"an empty sheetData", "<worksheet xmlns=\"" + kMain + "\"><sheetData/></worksheet>", {}},
        {"a document type declaration",
         "<!DOCTYPE worksheet [<!ENTITY e \"x\">]><worksheet xmlns=\"" + kMain +
             "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>",
         {},
         true},
    };
}

// Enough rows that tags and texts straddle the chunks the part is read in,
// and a text longer than the scanner takes at once.
std::vector<SheetCase> largeCases() {
    // The 20000 rows come to more than 2 MB of XML. Their length grows with the digits of the row
    // number, so chunk ends fall at varying places within the markup.
    SheetCase rows{"many rows", "", {}};
    std::string body;
    for (std::uint32_t r = 1; r <= 20000; ++r) {
        const std::string n = std::to_string(r);
        body += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + ".25</v></c><c r=\"B" + n +
                "\" t=\"inlineStr\"><is><t>row " + n + " &amp; more</t></is></c></row>\n";
        // Pushed in the order the cells stand in the XML, because the comparison respects order.
        // Row r = 1 gives A1 = 1.25, expected as num(0, 0, 1.25); a fraction of .25 is exact in a
        // double, so plain equality holds.
        rows.cells.push_back(num(r - 1, 0, r + 0.25));
        rows.cells.push_back(txt(r - 1, 1, "row " + n + " & more"));
    }
    rows.xml = sheet(body);
    // 1.5 MiB in a single value, with no markup inside it at which a scanner could stop.
    const std::string longText(1536 * 1024, 'q');
    SheetCase text{"a very long text",
                   sheet("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>" + longText + "</v></c></row>"),
                   {txt(0, 0, longText)}};
    return {rows, text};
}

// Each case read by the fast path and by expat alone: both give the same
// cells and errors, and those the case expects.
void expectBothParsersGive(const std::vector<SheetCase>& cases) {
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Made inside the loop, so each temporary file is gone before the next case writes its
        // own.
        const Workbook book(c.xml);
        const Outcome fast = read(book.path(), "S", xlsx::SheetParser::Fast);
        const Outcome expat = read(book.path(), "S", xlsx::SheetParser::ExpatOnly);
        EXPECT_EQ(fast.error, expat.error);
        EXPECT_EQ(fast.cells, expat.cells);
        // Checking the fast outcome alone is enough in both branches, since the expectations above
        // already tie it to expat's. For a damaged sheet the cells delivered before the error are
        // still compared between the parsers, but not with the case.
        if (c.damaged) {
            EXPECT_NE(fast.error, "");
        } else {
            EXPECT_EQ(fast.error, "");
            EXPECT_EQ(fast.cells, c.cells);
        }
    }
}

TEST(XlsxSheetScanner, HandMadeSheetsGiveTheirCellsThroughBothParsers) {
    auto cases = sheetCases();
    // The loop variable is a non-const reference so that the cases can be moved out of the
    // temporary vector, which spares copying the megabytes of XML and expected text.
    for (auto& c : largeCases()) cases.push_back(std::move(c));
    expectBothParsersGive(cases);
}

}  // namespace

namespace {

// What the fast path takes, and where it hands over to the general path:
// references in every form parseRef() reads, references it refuses, values
// that are no number, row attributes beyond the fast path's, damaged tags.
std::vector<SheetCase> fastPathCases() {
    // D4 of the case below, written out because num() and txt() do not make the Error kind. The
    // error's text is kept and its number is 0.
    const Seen error{3, 3, wb::RawKind::Error, 0, "#N/A", kNone};
    // A0 makes no cell but moves the column on, so the unreferenced cell after it is B2, (1, 1).
    // XFE is one column past XFD, the last of 16384. In row 4, inf arrives as text, and shared
    // index 9 makes no cell because only two strings exist. Row 007 is read as 7. Its x14ac prefix
    // is not declared in the part, and the cell is expected all the same. A9 inside row 0 goes by
    // its own reference, to (8, 0).
    return {
        {"references with a dollar sign and in lower case",
         sheet("<row r=\"1\"><c r=\"B$1\"><v>1</v></c><c r=\"c1\"><v>2</v></c></row>"),
         {num(0, 1, 1), num(0, 2, 2)}},
        {"a reference to row 0 moves the column on, and the next cell follows it",
         sheet("<row r=\"2\"><c r=\"A0\"><v>1</v></c><c><v>2</v></c></row>"),
         {num(1, 1, 2)}},
        {"references beyond the sheet",
         sheet("<row r=\"3\"><c r=\"XFE3\"><v>1</v></c><c r=\"AAAA3\"><v>1</v></c><c r=\"A10485770\"><v>1</v></c>"
               "</row>"),
         {}},
        {"values that are no number, an index beyond the strings, an error",
         sheet("<row r=\"4\"><c r=\"A4\" t=\"n\"><v> +1.5 </v></c><c r=\"B4\"><v>inf</v></c><c r=\"C4\" t=\"s\">"
               "<v>9</v></c><c r=\"D4\" t=\"e\"><v>#N/A</v></c></row>"),
         {num(3, 0, 1.5), txt(3, 1, "inf"), error}},
        {"a row with more attributes than the fast path takes",
         sheet("<row r=\"007\" spans=\"1:1\" ht=\"15\" customHeight=\"1\" s=\"2\" customFormat=\"1\" "
               "x14ac:dyDescent=\"0.25\" thickBot=\"1\" outlineLevel=\"1\" collapsed=\"0\"><c r=\"A7\"><v>7</v></c>"
               "</row>"),
         {num(6, 0, 7)}},
        {"a row numbered 0 keeps the cells that name their row",
         sheet("<row r=\"0\"><c r=\"A9\"><v>1</v></c></row>"),
         {num(8, 0, 1)}},
        {"a duplicate row attribute",
         sheet("<row r=\"10\" spans=\"1:2\" spans=\"1:3\"><c r=\"A10\"><v>1</v></c></row>"),
         {},
         true},
        {"a duplicate cell attribute after the reference",
         sheet("<row r=\"1\"><c r=\"A1\" t=\"s\" t=\"n\"><v>1</v></c></row>"),
         {},
         true},
        {"other cell attributes, an empty cell",
         sheet("<row r=\"11\"><c r=\"A11\" cm=\"1\"><v>1</v></c><c r=\"B11\" s=\"1\"/></row>"),
         {num(10, 0, 1)}},
        {"a value with a reference in it", sheet("<row r=\"1\"><c r=\"A1\"><v>&#49;2</v></c></row>"), {num(0, 0, 12)}},
    };
}

// Results alone are compared, so a case passes whether the fast path took the markup itself or
// handed it over; which of the two happened is not shown.
TEST(XlsxSheetScanner, TheFastPathTakesWhatTheGeneralPathTakes) { expectBothParsersGive(fastPathCases()); }

}  // namespace
