// workbook-dump, run as users run it, on small fixtures: what it writes for
// long texts and repeated cells, for a sheet it cannot read and for a
// workbook without a worksheet; and the OpenDocument and text formats.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/workbook/support/fixture_path.h"

namespace {

// Runs the workbook-dump program through the shell and judges it by its exit status, standard
// output and standard error. The helper dump() starts it on one fixture and gathers the three into
// a DumpRun; the tests then look for exact pieces of JSON in the output or for the message in the
// error text. The help test opens its own pipe, because it passes an option in place of a fixture.
struct DumpRun {
    // Stays -1 when the pipe cannot be opened, and is -1 too when the shell did not exit normally,
    // so neither passes for an exit code of 0 or 1.
    int status = -1;
    std::string out, err;
};

DumpRun dump(const std::string& fixture) {
    // One file per process: ctest runs the cases side by side.
    const auto errPath =
        std::filesystem::temp_directory_path() / ("velorin_workbook_dump_test." + std::to_string(getpid()) + ".err");
    // Single quotes keep paths with spaces as one shell word each; the paths must hold no single
    // quote themselves.
    const std::string cmd = std::string("'") + VELORIN_WORKBOOK_DUMP + "' '" + velorin::workbook::testing::fixturePath(fixture) +
                            "' 2>'" + errPath.string() + "'";
    DumpRun r;
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    // pclose waits for the command to end, so the error file is complete before it is read below.
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream in(errPath);
    std::stringstream ss;
    ss << in.rdbuf();
    r.err = ss.str();
    std::filesystem::remove(errPath);
    return r;
}

// Moves on by one byte after a match, so overlapping matches count too.
std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(WorkbookDump, CutsLongTextsAndKeepsOneCellPerPlace) {
    const DumpRun r = dump("dump_cases.xlsx");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\"max_text_bytes\": 4096"), std::string::npos);
    // 10,000 check marks of three bytes each: 1,365 of them fit 4,096 bytes,
    // and the cell tells the whole length.
    std::string cut;
    // 1,365 marks make 4,095 bytes; one more would make 4,098, so the cut falls on a whole
    // character one byte under the limit.
    for (int i = 0; i < 1365; ++i) cut += "\u2713";
    // The closing quote must follow the last mark directly, so a longer or shorter cut fails as
    // well. 30000 is the uncut length, 10,000 times 3.
    for (const char* cell : {"[0, 0, \"s\", \"", "[0, 1, \"s\", \"", "[0, 2, \"s\", \""})
        EXPECT_NE(r.out.find(cell + cut + "\", 30000]"), std::string::npos) << cell;
    // A2 written a thousand times: the last one, once.
    EXPECT_EQ(count(r.out, "[1, 0, "), 1u);
    EXPECT_NE(r.out.find("[1, 0, \"n\", 999]"), std::string::npos);
    EXPECT_NE(r.out.find("{\"name\": \"Second\", \"hidden\": false, \"cells\": [\n    [0, 0, \"n\", 1]], "
                         "\"truncated\": false}]}\n"),
              std::string::npos)
        << r.out.substr(r.out.size() > 300 ? r.out.size() - 300 : 0);
}

TEST(WorkbookDump, ASheetThatCannotBeReadIsNamedInTheJson) {
    const DumpRun r = dump("damaged_xml.xlsx");
    EXPECT_EQ(r.status, 1);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(r.err.rfind("damaged_xml.xlsx: the XML of xl/worksheets/sheet1.xml is damaged at line 4", 0), 0u)
        << r.err;
    EXPECT_NE(r.out.find("{\"name\": \"Bad\", \"hidden\": false, \"error\": \"damaged_xml.xlsx: the XML of"),
              std::string::npos)
        << r.out;
    // With fewer than three bytes of output the position would wrap round and substr would throw,
    // which fails the test too.
    EXPECT_EQ(r.out.substr(r.out.size() - 3), "]}\n") << "the JSON is whole";
}

TEST(WorkbookDump, AWorkbookWithoutAWorksheetIsAFailure) {
    const DumpRun r = dump("xls_bare_zeros.xls");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "xls_bare_zeros.xls: the workbook holds no worksheet\n");
}

TEST(WorkbookDump, ReadsEverySheetOfAnXls) {
    const DumpRun r = dump("xls_biff8_records.xls");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"format\": \"xls\""), std::string::npos);
    for (const char* sheet : {"\"Data\"", "\"Hidden\"", "\"Очень скрытый\""})
        EXPECT_NE(r.out.find(std::string("{\"name\": ") + sheet), std::string::npos) << sheet;
    EXPECT_NE(r.out.find("[1, 1, \"n\", -42]"), std::string::npos);
}

TEST(WorkbookDump, ReadsOpenDocumentAndDelimitedTextInTheSameJson) {
    struct Case {
        const char* file;
        const char* format;
        std::vector<std::string> parts;  // pieces of the JSON, in order
    };
    const std::vector<Case> cases = {
        {"libreoffice.ods",
         "ods",
         {"{\"name\": \"Calc\", \"hidden\": false, \"cells\": [", "[1, 2, \"e\", \"#DIV/0!\"]", "[2, 0, \"b\", true]",
          "{\"name\": \"Hidden\", \"hidden\": true"}},
        {"flat.fods", "fods", {"{\"name\": \"Flat\"", "[1, 1, \"n\", 0.25]"}},
        {"text_semicolon.csv",
         "delimited",
         {"{\"name\": \"text_semicolon\", \"hidden\": false, \"cells\": [", "[1, 1, \"n\", 0.25]",
          "[3, 1, \"s\", \"1,2,3\"]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const DumpRun r = dump(c.file);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("\"format\": \"") + c.format + "\""), std::string::npos) << r.out;
        std::size_t at = 0;
        for (const std::string& part : c.parts) {
            // The search starts where the previous piece was found, so the pieces must come in
            // this order.
            at = r.out.find(part, at);
            EXPECT_NE(at, std::string::npos) << part << "\n" << r.out;
            // A search from npos finds nothing, so going on would only report the remaining pieces
            // as missing too.
            if (at == std::string::npos) break;
        }
    }
    const DumpRun bad = dump("text_unterminated.csv");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "text_unterminated.csv: the quoted field that starts on line 2 is never closed\n");
}

TEST(WorkbookDump, HelpPrintsTheUsageAndSucceeds) {
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const std::string cmd = std::string("'") + VELORIN_WORKBOOK_DUMP + "' " + option + " 2>/dev/null";
        std::FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        const int st = pclose(p);
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), 0);
        EXPECT_TRUE(out.starts_with("usage: workbook-dump FILE\n")) << out;
        // The option must not be taken for a file name, which would bring the message for a
        // missing file.
        EXPECT_EQ(out.find("does not exist"), std::string::npos) << out;
    }
}
