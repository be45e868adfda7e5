// libFuzzer target for the .xlsx reader that mutates the XML of one part and
// zips it inside the harness, so that mutations reach the XML layer, the fast
// sheet scanner and the OOXML conventions (character references, UTF-8,
// _xHHHH_ escapes, %-encoded relationship targets) instead of breaking the
// compressed bytes of the zip around them.
//
// Input: one byte choosing the part (see parts()), then the part's XML. The
// other parts are those of a small sound workbook: two sheets, the second
// reached through a %-encoded target, and a shared-string table. The package
// is listed and every sheet read by both sheet parsers, under small bounds so
// that each bound can be reached. Any outcome but a result or a
// WorkbookError is a finding.
#include <unistd.h>
#include <zip.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/workbook/base/workbook_error.h"
#include "platform/workbook/base/workbook_file.h"
#include "platform/workbook/table/table_builder.h"
#include "platform/workbook/xlsx/xlsx_reader.h"

namespace {

namespace wb = velorin::workbook;

constexpr const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

struct Part {
    const char* name;
    std::string sound;  // its text in the sound workbook
};

const std::array<Part, 7>& parts() {
    static const std::string rel(kRel);
    static const std::array<Part, 7> p = {
        Part{"xl/worksheets/sheet1.xml",
             std::string(kDecl) + "<worksheet xmlns=\"" + kMain + "\"><dimension ref=\"A1:C3\"/><sheetData>" +
                 "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" "
                 "t=\"inlineStr\"><is><t>L&#x2713;</t></is></c></row>"
                 "<row r=\"2\"><c r=\"A2\"><v>0.25</v></c><c r=\"B2\" t=\"b\"><v>1</v></c><c r=\"C2\" "
                 "t=\"str\"><f>A2</f><v>x_x000D_</v></c></row>"
                 "<row><c t=\"e\"><v>#N/A</v></c><c t=\"d\"><v>2020-01-01T12:00:00</v></c></row>"
                 "</sheetData></worksheet>"},
        Part{"xl/sharedStrings.xml", std::string(kDecl) + "<sst xmlns=\"" + kMain +
                                         "\"><si><t>Q</t></si><si><r><t>F</t></r><rPh><t>x</t>" +
                                         "</rPh></si><si><t>_xD83D__xDE00_</t></si></sst>"},
        Part{"xl/workbook.xml", std::string(kDecl) + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + rel +
                                    "\"><workbookPr date1904=\"0\"/><sheets><sheet name=\"A\" sheetId=\"1\" "
                                    "r:id=\"rId1\"/><sheet name=\"B\" sheetId=\"2\" r:id=\"rId2\" "
                                    "state=\"hidden\"/></sheets></workbook>"},
        Part{"xl/_rels/workbook.xml.rels",
             std::string(kDecl) +
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" Type=\"" +
                 rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
                 "/worksheet\" Target=\"/xl/worksheets/sheet%32.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel +
                 "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        Part{"_rels/.rels", std::string(kDecl) +
                                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                "<Relationship Id=\"rId1\" Type=\"" +
                                rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        Part{
            "[Content_Types].xml",
            std::string(kDecl) +
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override "
                "PartName=\"/xl/workbook.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>"},
        Part{"xl/worksheets/sheet2.xml", std::string(kDecl) + "<worksheet xmlns=\"" + kMain +
                                             "\"><sheetData><row><c><v>1</v></c><c t=\"s\"><v>2</v></c></row>"
                                             "</sheetData></worksheet>"},
    };
    return p;
}

// Small bounds, each below the inputs the fuzzer makes (scripts/fuzz caps
// them at 400,000 bytes), so that it reaches every one of them.
wb::xlsx::Limits smallLimits() {
    wb::xlsx::Limits l;
    l.maxPartBytes = std::uint64_t{128} << 10;
    l.maxSharedTextBytes = std::uint64_t{8} << 10;
    l.maxSharedStrings = 256;
    l.maxTextBytes = std::uint64_t{2} << 10;
    return l;
}

bool writePackage(const std::string& path, std::size_t chosen, std::string_view xml) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    for (std::size_t i = 0; i < parts().size(); ++i) {
        const std::string_view text = i == chosen ? xml : std::string_view(parts()[i].sound);
        zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
        const zip_int64_t index = src ? zip_file_add(z, parts()[i].name, src, ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            if (src) zip_source_free(src);
            zip_discard(z);
            return false;
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    return zip_close(z) == 0;
}

void readAll(const std::string& path, wb::xlsx::SheetParser parser) {
    try {
        const wb::WorkbookFile file(path);
        const auto book = wb::xlsx::open(file, smallLimits(), parser);
        for (std::size_t i = 0; i < book->sheets().size(); ++i) {
            try {
                wb::TableBuilder builder(file.name());
                book->readSheet(i, builder);
                const wb::WorksheetTable t = builder.finish();
                for (const auto& column : t.columns)
                    for (std::size_t r = 0; r < column.size(); ++r) (void)column.text(r);
            } catch (const wb::WorkbookError&) {}
        }
    } catch (const wb::WorkbookError&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const std::string path = (std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") +
                                    std::string("/velorin-fuzz-parts-") + std::to_string(::getpid()) + ".xlsx";
    const std::size_t chosen = data[0] % parts().size();
    const std::string_view xml(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!writePackage(path, chosen, xml)) return 0;
    readAll(path, wb::xlsx::SheetParser::Fast);
    readAll(path, wb::xlsx::SheetParser::ExpatOnly);
    return 0;
}
