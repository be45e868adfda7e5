// Getting at the BIFF record stream of an .xls file: the "Workbook" (BIFF8) or
// "Book" (BIFF5) stream of an OLE2 compound file, or the whole file when it is
// a bare BIFF stream (as older Excel versions and some tools write).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velorin::workbook::xls {

// Loads the stream into memory. Throws WorkbookError (message starting with
// the file's name) when the file is missing, is no compound file or BIFF
// stream, is damaged, holds no workbook stream or is an encrypted package.
std::vector<std::uint8_t> loadWorkbookStream(const std::string& path);

}  // namespace velorin::workbook::xls
