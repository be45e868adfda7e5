#include "platform/workbook/workbook_formats.h"

#include <array>

#include "platform/workbook/xls_compound.h"
#include "platform/workbook/xls_reader.h"
#include "platform/workbook/xlsx_reader.h"
#include "platform/workbook/zip_package.h"

namespace velorin::workbook {

namespace {

// Tried in order; the first that recognises the file's head reads it. A
// password-protected .xlsx is a compound file holding an "EncryptedPackage"
// stream instead of a workbook stream: the .xls reader, which opens the
// compound file anyway, says it is encrypted.
constexpr std::array kFormats = {
    FormatReader{WorkbookFormat::Xlsx, "xlsx", package::looksLikeZip, xlsx::open},
    FormatReader{WorkbookFormat::Xls, "xls", xls::looksLikeXls, xls::open},
};

}  // namespace

const FormatReader& formatOf(const WorkbookFile& file) {
    for (const FormatReader& format : kFormats)
        if (format.recognises(file.head())) return format;
    file.fail("this is not a workbook (.xlsx or .xls)");
}

}  // namespace velorin::workbook
