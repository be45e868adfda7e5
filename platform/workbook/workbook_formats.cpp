#include "platform/workbook/workbook_formats.h"

#include <array>

#include "platform/workbook/delimited/delimited_reader.h"
#include "platform/workbook/ods/ods_reader.h"
#include "platform/workbook/xls/xls_reader.h"
#include "platform/workbook/xlsx/xlsx_reader.h"

namespace velorin::workbook {

namespace {

// Tried in order; the first that recognises the file reads it. An .ods is a
// zip too, told from an .xlsx by its mimetype entry, so it comes first. A
// password-protected .xlsx is a compound file holding an "EncryptedPackage"
// stream instead of a workbook stream: the .xls reader, which opens the
// compound file anyway, says it is encrypted. Delimited text has no mark of
// its own: its name tells it, once the content is none of the others'.
constexpr std::array kFormats = {
    FormatReader{WorkbookFormat::Ods, "ods", ods::looksLikeOds, ods::open},
    FormatReader{WorkbookFormat::Xlsx, "xlsx", xlsx::recognises, xlsx::open},
    FormatReader{WorkbookFormat::Xls, "xls", xls::recognises, xls::open},
    FormatReader{WorkbookFormat::FlatOds, "fods", ods::looksLikeFlatOds, ods::openFlat},
    FormatReader{WorkbookFormat::DelimitedText, "delimited", delimited::hasTextExtension, delimited::open},
};

}  // namespace

const FormatReader& formatOf(const WorkbookFile& file) {
    for (const FormatReader& format : kFormats)
        if (format.recognises(file)) return format;
    file.fail(
        "this is not a workbook (.xlsx or .xls), an OpenDocument spreadsheet (.ods) or delimited text (.csv, "
        ".tsv, .txt)");
}

}  // namespace velorin::workbook
