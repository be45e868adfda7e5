// The worksheet part read fast: expat up to <sheetData>, whose content a
// hand-written scanner of plain markup reads in expat's place.
#pragma once

#include <string>

#include "platform/workbook/package/xml_stream.h"
#include "platform/workbook/xlsx/xlsx_sheet.h"

namespace velorin::workbook::xlsx {

// Streams the worksheet `part` into `cells`. ScannerDeclined: the scanner met
// markup it leaves to expat, after handing on cells.emitted() cells; the part
// is then to be read again by expat alone.
xml::Outcome scanSheet(const package::ZipPackage& pkg, const std::string& part, SheetCells& cells);

}  // namespace velorin::workbook::xlsx
