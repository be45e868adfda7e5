// The .xlsx/.xlsm reader with explicit bounds (tests use small ones).
#pragma once

#include <string>
#include <vector>

#include "platform/workbook/cell_sink.h"
#include "platform/workbook/workbook_reader.h"
#include "platform/workbook/xlsx_package.h"

namespace velorin::workbook::xlsx {

std::vector<SheetInfo> listSheets(const std::string& path, const Limits& limits);
// How a worksheet's cells are parsed: by a fast scanner for the plain markup of
// <sheetData>, with expat as its fallback, or by expat alone (tests compare them).
enum class SheetParser { Fast, ExpatOnly };

void readSheet(const std::string& path, const std::string& sheetName, CellSink& sink, const Limits& limits,
               SheetParser parser = SheetParser::Fast);

// The serial number of an ISO 8601 date and time ("2019-03-01T12:00:00") in
// the 1900 or 1904 date system; false when the text is not such a date.
bool isoDateToSerial(std::string_view text, bool date1904, double& serial);

}  // namespace velorin::workbook::xlsx
