// The fast path for the content of <office:spreadsheet>: the tables, rows,
// cells and paragraphs that spreadsheet writers produce, read by the markup
// reader in expat's place and fed to the same TableCells as the expat
// handler. It walks what the handler walks, by the same local names, and
// gives up on anything the markup reader refuses; the part is then read again
// by expat alone.
#pragma once

#include "platform/workbook/ods/ods_content.h"
#include "platform/workbook/package/xml_stream.h"

namespace velorin::workbook::ods {

class SpreadsheetScanner : public xml::ContentScanner {
public:
    explicit SpreadsheetScanner(ContentWalk& walk) : walk_(walk) {}
    bool scan(std::string_view element, std::string_view first, package::PartInput& in) override;

private:
    class Walk;
    ContentWalk& walk_;
};

}  // namespace velorin::workbook::ods
