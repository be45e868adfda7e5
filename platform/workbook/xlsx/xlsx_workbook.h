// The workbook part of an .xlsx package: found through the package's
// relationships (or its content types, or its usual name), it gives the
// sheet list with each worksheet's part, the date system and the
// shared-string part.
#pragma once

#include <string>
#include <vector>

#include "platform/workbook/base/sheet_info.h"
#include "platform/workbook/package/zip_package.h"

namespace velorin::workbook::xlsx {

struct WorkbookInfo {
    bool date1904 = false;
    struct Sheet {
        SheetInfo info;
        std::string part;
    };
    std::vector<Sheet> sheets;  // worksheets only, in workbook order
    std::string sharedStringsPart;
};

// Throws WorkbookError when the package holds no workbook part, or a binary
// (.xlsb) one.
WorkbookInfo readWorkbookInfo(const package::ZipPackage& pkg);

}  // namespace velorin::workbook::xlsx
