// The content of an OpenDocument spreadsheet (content.xml of an .ods, or the
// whole of a flat .fods) through expat: the automatic table styles that hide
// a sheet, the tables of <office:spreadsheet> in order, and the rows and cells
// of one table into TableCells. With a hand-off, the content of
// <office:spreadsheet> goes to the fast scanner (ods_scanner.h) instead.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/workbook/ods/ods_cells.h"
#include "platform/workbook/package/xml_stream.h"

namespace velorin::workbook::ods {

// One <table:table> as listed: its name and its table style.
struct TableInfo {
    std::string name;
    std::string style;
};

// What one walk of the content does: list the tables, or read one of them.
struct ContentWalk {
    std::vector<TableInfo>* tables = nullptr;  // listing: the tables go here
    TableCells* cells = nullptr;               // reading: table `target`'s cells go here
    std::size_t target = 0;
    bool found = false;  // reading: table `target` was met
};

// Elements between a table and its rows: header rows, row groups.
inline bool isRowGroup(std::string_view localName) {
    return localName == "table-row-group" || localName == "table-rows" || localName == "table-header-rows";
}

class ContentHandler : public xml::XmlHandler {
public:
    // With `handOffSpreadsheet`, the content of <office:spreadsheet> is offered
    // to a content scanner.
    ContentHandler(ContentWalk& walk, bool handOffSpreadsheet) : walk_(walk), handOffSpreadsheet_(handOffSpreadsheet) {}

    void start(std::string_view name, const char** atts) override;
    void end(std::string_view name) override;
    void text(const char* s, int len) override;

    // Table styles (automatic styles of family "table") with table:display="false".
    const std::unordered_set<std::string>& hiddenStyles() const { return hiddenStyles_; }

private:
    enum class Place : std::uint8_t {
        Document,     // the root element
        Styles,       // <office:automatic-styles>
        TableStyle,   // a <style:style> of family "table"
        Body,         // <office:body>
        Spreadsheet,  // <office:spreadsheet>
        Table,        // the table being read
        RowGroup,     // header rows, row groups: rows inside
        Row,          // <table:table-row>
        Cell,         // a cell whose paragraphs are read
        Paragraph,    // <text:p>, <text:h> of such a cell
        Inline,       // a span, link or field inside a paragraph: its text counts
        Skipped,      // anything else, with all inside it
    };
    Place placeOf(Place parent, std::string_view name, const char** atts);
    Place tableChild(std::string_view name, const char** atts);

    ContentWalk& walk_;
    bool handOffSpreadsheet_;
    std::vector<Place> places_;  // one for each element open
    std::size_t tables_ = 0;     // tables met so far
    std::string styleName_;      // of the table style open
    std::unordered_set<std::string> hiddenStyles_;
};

}  // namespace velorin::workbook::ods
