// Writes the smallest .xlsx the reader takes around one worksheet's XML: the
// content types, the relationships, a workbook part naming the sheet, and
// shared strings. Tests build their sheets' XML themselves.
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace velorin::workbook::test_support {

inline const std::string kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
inline const std::string kSpreadsheetMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Writes `path`: one sheet named `sheetName` holding `sheetXml` (a whole
// part), and `sharedStrings` as the content of <sst>. With `stored`, every
// part is stored rather than deflated.
inline void writeOneSheetXlsx(const std::string& path, const std::string& sheetName, const std::string& sheetXml,
                              const std::string& sharedStrings, bool stored = false) {
    const std::string& decl = kXmlDeclaration;
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    auto add = [&](const char* name, const std::string& text) {
        void* copy = std::malloc(text.size() + 1);
        std::memcpy(copy, text.data(), text.size());
        zip_source_t* src = zip_source_buffer(z, copy, text.size(), 1);
        const zip_int64_t index = zip_file_add(z, name, src, ZIP_FL_OVERWRITE);
        EXPECT_GE(index, 0);
        if (stored) zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    };
    add("[Content_Types].xml", decl +
                                   "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                   "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    add("_rels/.rels", decl + "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                           "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    add("xl/workbook.xml", decl + "<workbook xmlns=\"" + kSpreadsheetMain + "\" xmlns:r=\"" + rel +
                               "\"><sheets><sheet name=\"" + sheetName +
                               "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    add("xl/_rels/workbook.xml.rels",
        decl + "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
            "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
            "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
    add("xl/sharedStrings.xml", decl + "<sst xmlns=\"" + kSpreadsheetMain + "\">" + sharedStrings + "</sst>");
    add("xl/worksheets/sheet1.xml", sheetXml);
    EXPECT_EQ(zip_close(z), 0);
}

}  // namespace velorin::workbook::test_support
