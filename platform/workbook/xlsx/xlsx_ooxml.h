// The Office Open XML conventions the .xlsx reader follows beyond zip and
// XML: part names and relationship targets, and the _xHHHH_ escapes.
#pragma once

#include <string>
#include <string_view>

namespace velorin::workbook::xlsx {

// A relationship target resolved against the folder of the part holding it
// ("xl/" + "worksheets/sheet1.xml"; "/xl/x.xml" is taken from the root).
std::string resolveTarget(std::string_view baseFolder, std::string_view target);
// The relationships part of a part ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels").
std::string relsPartOf(std::string_view part);
std::string folderOf(std::string_view part);

// Decodes the _xHHHH_ escapes spreadsheet writers use for characters XML
// cannot carry (Excel stores a carriage return as _x000D_), in place.
void decodeEscapes(std::string& s);

}  // namespace velorin::workbook::xlsx
