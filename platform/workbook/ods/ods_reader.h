// The OpenDocument spreadsheet reader: an .ods package (a zip whose
// "mimetype" entry names the format) or a flat .fods document (one XML file
// whose root is <office:document> with that mimetype). Its sheets are the
// tables of the document's content in order, hidden ones included; a sheet is
// streamed from content.xml cell by cell into a CellSink.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook/base/cell_sink.h"
#include "platform/workbook/base/opened_workbook.h"
#include "platform/workbook/base/workbook_file.h"
#include "platform/workbook/ods/ods_cells.h"

namespace velorin::workbook::ods {

// The media type of an OpenDocument spreadsheet (and of its template).
inline constexpr std::string_view kSpreadsheetType = "application/vnd.oasis.opendocument.spreadsheet";
inline constexpr std::string_view kTemplateType = "application/vnd.oasis.opendocument.spreadsheet-template";

// True for a zip package whose "mimetype" entry is an OpenDocument media type
// (a spreadsheet, or another kind, which open() then refuses by name).
bool looksLikeOds(const WorkbookFile& file);
// True for an XML file whose root is <office:document> with the spreadsheet
// media type as its office:mimetype.
bool looksLikeFlatOds(const WorkbookFile& file);

// How content.xml is parsed: the fast scanner with expat as its fallback, or
// expat alone, or (for tests that check the scanner takes what writers
// write) the scanner alone, failing where it would give up.
enum class Parser { Fast, ExpatOnly, ScannerOnly };

// Both throw WorkbookError with a message that starts with the file's name.
std::unique_ptr<OpenedWorkbook> open(const WorkbookFile& file, const Limits& limits, Parser parser = Parser::Fast);
std::unique_ptr<OpenedWorkbook> openFlat(const WorkbookFile& file, const Limits& limits);

// The same with the default bounds: the entries of the formats table.
std::unique_ptr<OpenedWorkbook> open(const WorkbookFile& file);
std::unique_ptr<OpenedWorkbook> openFlat(const WorkbookFile& file);

}  // namespace velorin::workbook::ods
