// The formats table tells a file's format by its content alone (a file named
// .xls that is a zip package is read as .xlsx, and so on), by its name only
// for delimited text whose content is no other format's, and the
// OOXML helpers that the .xlsx reader shares decode escapes, surrogate pairs
// and relationship targets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/workbook/base/workbook_file.h"
#include "platform/workbook/workbook_formats.h"
#include "platform/workbook/xlsx/xlsx_ooxml.h"
#include "tests/support/scratch_file.h"
#include "tests/workbook/support/entry_points.h"
#include "tests/workbook/support/fixture_path.h"

namespace velorin::workbook {
namespace {

namespace fs = std::filesystem;

using velorin::testing::ScratchFile;

// Writes scratch files with chosen names and contents, opens them as WorkbookFile and checks which
// FormatReader formatOf picks. Both format tables follow the same path: a match gives a reader
// whose name is compared, while a file that no format knows makes formatOf throw a WorkbookError
// that must end with kNotAWorkbook. Fixture contents are copied under misleading names to set name
// against content. The remaining tests check the opened file's head and size, then call the OOXML
// helpers directly on strings.
std::string fixtureBytes(const std::string& name) {
    std::ifstream in(velorin::workbook::testing::fixturePath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The refusal without its file name; the tests put opened.name() before it and compare the whole
// message.
const std::string kNotAWorkbook =
    ": this is not a workbook (.xlsx or .xls), an OpenDocument spreadsheet (.ods) or delimited text (.csv, .tsv, "
    ".txt)";

// Takes ints because values such as 0xD0 do not fit a signed char in a braced list. The 24 zeros
// after them keep a head from being refused for its length alone: four given bytes become 28.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s.push_back(static_cast<char>(v));
    return s + std::string(24, '\0');
}

TEST(WorkbookFormats, TheFirstBytesTellTheFormatWhateverTheName) {
    struct Case {
        const char* label;
        std::string head;
        const char* name;  // null: no format knows it
    };
    // Near misses stand beside the matches: the compound signature with E0 in place of its last
    // byte E1, and a BOF with 0x06 where the known ones hold 08, 04, 02 or 00. The two flat XML
    // cases that must fail show that both the root element and the mimetype count, since each has
    // just one of them right. short_bof is built without bytes(), so no zeros pad it.
    const std::vector<Case> cases = {
        {"zip_local_header", bytes({'P', 'K', 3, 4}), "xlsx"},
        {"zip_empty_archive", bytes({'P', 'K', 5, 6}), "xlsx"},
        {"zip_spanned_marker", bytes({'P', 'K', 7, 8}), "xlsx"},
        {"compound_file", bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}), "xls"},
        {"bare_biff8_bof", bytes({0x09, 0x08, 0x10, 0x00}), "xls"},
        {"bare_biff4_bof", bytes({0x09, 0x04, 0x06, 0x00}), "xls"},
        {"bare_biff3_bof", bytes({0x09, 0x02, 0x06, 0x00}), "xls"},
        {"bare_biff2_bof", bytes({0x09, 0x00, 0x04, 0x00}), "xls"},
        {"zip_other_record", bytes({'P', 'K', 1, 2}), nullptr},
        {"compound_signature_cut", bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE0}), nullptr},
        {"bof_of_no_biff_version", bytes({0x09, 0x06, 0x10, 0x00}), nullptr},
        {"short_bof", std::string("\x09\x08", 2), nullptr},
        {"text", "Sample,Q,F,L\n1,2,3,4\n", nullptr},
        {"xlsx_package", fixtureBytes("basic.xlsx"), "xlsx"},
        {"ods_package", fixtureBytes("odfpy.ods"), "ods"},
        {"ods_mimetype_not_first", fixtureBytes("ods_mimetype_deflated.ods"), "ods"},
        {"odf_text_document", fixtureBytes("ods_other_kind.ods"), "ods"},  // refused by name when opened
        {"flat_ods", fixtureBytes("flat.fods"), "fods"},
        {"flat_odf_text",
         "<?xml version=\"1.0\"?><office:document office:mimetype=\"application/"
         "vnd.oasis.opendocument.text\"/>",
         nullptr},
        {"xml_other_root",
         "<?xml version=\"1.0\"?><!-- x --><office:document-content office:mimetype=\"" +
             std::string("application/vnd.oasis.opendocument.spreadsheet\"/>"),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The name says the other format, or none: only the content counts.
        const ScratchFile file(std::string(c.label) + ".xls", c.head);
        const WorkbookFile opened(file.path());
        try {
            const FormatReader& format = formatOf(opened);
            // Null means formatOf should have thrown, so arriving here is the failure; the loop
            // goes on with the next row.
            if (c.name == nullptr) {
                ADD_FAILURE() << "read as " << format.name;
                continue;
            }
            EXPECT_EQ(format.name, c.name);
            // Asked by path alone, detectFormat must agree with the reader that formatOf chose.
            EXPECT_EQ(detectFormat(file.path()), format.format);
        } catch (const WorkbookError& e) {
            EXPECT_EQ(c.name, nullptr) << e.what();
            EXPECT_EQ(std::string(e.what()), opened.name() + kNotAWorkbook);
        }
    }
}

TEST(WorkbookFormats, TheNameTellsDelimitedTextOnlyWhenTheContentIsNoOtherFormat) {
    struct Case {
        const char* name;
        std::string content;
        const char* format;  // null: no format knows it
    };
    const std::string text = "Sample,Q\nA,1\n";
    // The extension matches in either case, and only the last one counts: rocks.csv.bak is refused
    // although .csv is in its name. The last four rows carry another format's content, which wins
    // over the .csv or .txt name.
    const std::vector<Case> cases = {
        {"rocks.csv", text, "delimited"},
        {"rocks.TSV", text, "delimited"},
        {"rocks.txt", text, "delimited"},
        {"rocks.Csv", text, "delimited"},
        {"rocks.dat", text, nullptr},
        {"rocks", text, nullptr},
        {"rocks.csv.bak", text, nullptr},
        {"zip.csv", fixtureBytes("basic.xlsx"), "xlsx"},
        {"ods.txt", fixtureBytes("odfpy.ods"), "ods"},
        {"biff.txt", bytes({0x09, 0x08, 0x10, 0x00}), "xls"},
        {"flat.csv", fixtureBytes("flat.fods"), "fods"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFile file(c.name, c.content);
        const WorkbookFile opened(file.path());
        try {
            const FormatReader& format = formatOf(opened);
            ASSERT_NE(c.format, nullptr) << "read as " << format.name;
            EXPECT_EQ(format.name, c.format);
        } catch (const WorkbookError& e) {
            EXPECT_EQ(c.format, nullptr) << e.what();
            EXPECT_EQ(std::string(e.what()), opened.name() + kNotAWorkbook);
        }
    }
}

TEST(WorkbookFormats, TheOpenedFileKeepsItsHeadAndSize) {
    const ScratchFile shortFile("short.bin", "PK\x03");
    const WorkbookFile a(shortFile.path());
    // Shorter than a full head: head() holds just the three bytes there are, without padding.
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(std::string(a.head().begin(), a.head().end()), "PK\x03");

    const std::string long_(100, 'x');
    const ScratchFile longFile("long.bin", long_);
    const WorkbookFile b(longFile.path());
    EXPECT_EQ(b.size(), 100u);
    EXPECT_EQ(b.head().size(), WorkbookFile::kHeadBytes);
    std::vector<std::uint8_t> all;
    ASSERT_TRUE(b.readAll(all));
    EXPECT_EQ(std::string(all.begin(), all.end()), long_);
}

TEST(OoxmlEscapes, DecodeCharactersAndSurrogatePairs) {
    struct Case {
        std::string in, out;
    };
    // In _x005F_x000D_ the escape _x005F_ gives an underscore; the rest, x000D_, has lost its
    // opening underscore and stays as text. The pair D83D DE00 makes 0x10000 + 0x3D * 0x400 +
    // 0x200 = 0x1F600, one character of four bytes.
    const std::vector<Case> cases = {
        {"a_x000D_b", "a\rb"},
        {"_x005F_x000D_", "_x000D_"},            // an escaped underscore ends the escape
        {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},  // a pair: U+1F600
        {"_xd83d__xde00_", "\xF0\x9F\x98\x80"},  // lower-case digits
        {"_xD83D_x", "\xEF\xBF\xBDx"},           // a high surrogate alone: U+FFFD
        {"_xD83D__x0041_",
         "\xEF\xBF\xBD"
         "A"},                                             // followed by no low one
        {"_xDE00_", "\xEF\xBF\xBD"},                       // a low surrogate alone
        {"_x00G1_ _x0041 _x41_", "_x00G1_ _x0041 _x41_"},  // not escapes
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        // decodeEscapes changes its argument in place; the copy keeps c.in for the failure text.
        std::string s = c.in;
        xlsx::decodeEscapes(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(OoxmlTargets, ResolveAgainstTheFolderOfThePart) {
    struct Case {
        const char* base;
        const char* target;
        const char* part;
    };
    // A leading slash starts from the package root instead of the base folder. Each .. drops one
    // folder and has no effect at the root, so ../../x.xml gives x.xml. %20 becomes a space, while
    // %2g is no hex pair and stays as it is.
    const std::vector<Case> cases = {
        {"xl/", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/", "/xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/worksheets/", "../sharedStrings.xml", "xl/sharedStrings.xml"},
        {"xl/", "./a/./b.xml", "xl/a/b.xml"},
        {"xl/", "my%20sheet.xml", "xl/my sheet.xml"},
        {"xl/", "my%2gsheet.xml", "xl/my%2gsheet.xml"},
        {"xl/", "worksheets\\sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"", "../../x.xml", "x.xml"},
    };
    for (const Case& c : cases) EXPECT_EQ(xlsx::resolveTarget(c.base, c.target), c.part) << c.base << c.target;
    EXPECT_EQ(xlsx::relsPartOf("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
    EXPECT_EQ(xlsx::relsPartOf("book.xml"), "_rels/book.xml.rels");
    // The folder keeps its trailing slash, so it has the form that resolveTarget takes as its
    // base; a part at the root gives the empty base.
    EXPECT_EQ(xlsx::folderOf("xl/workbook.xml"), "xl/");
    EXPECT_EQ(xlsx::folderOf("book.xml"), "");
}

}  // namespace
}  // namespace velorin::workbook
