#include "platform/workbook/ods/ods_content.h"

namespace velorin::workbook::ods {

namespace {

using xml::attribute;

std::string_view valueOr(const char* v) { return v ? std::string_view(v) : std::string_view(); }

CellStart cellStart(const char** atts, bool covered) {
    CellStart c;
    c.covered = covered;
    for (const char** a = atts; a[0]; a += 2) takeCellAttribute(c, a[0], a[1]);
    return c;
}

}  // namespace

ContentHandler::Place ContentHandler::tableChild(std::string_view name, const char** atts) {
    if (name == "table-row") {
        walk_.cells->startRow(valueOr(attribute(atts, "number-rows-repeated")));
        return Place::Row;
    }
    if (isRowGroup(name)) return Place::RowGroup;
    return Place::Skipped;
}

ContentHandler::Place ContentHandler::placeOf(Place parent, std::string_view name, const char** atts) {
    switch (parent) {
    case Place::Document:
        if (name == "automatic-styles") return Place::Styles;
        if (name == "body") return Place::Body;
        return Place::Skipped;
    case Place::Styles:
        if (name == "style" && valueOr(attribute(atts, "family")) == "table") {
            styleName_ = valueOr(attribute(atts, "name"));
            return Place::TableStyle;
        }
        return Place::Skipped;
    case Place::TableStyle:
        if (name == "table-properties" && valueOr(attribute(atts, "display")) == "false")
            hiddenStyles_.insert(styleName_);
        return Place::Skipped;
    case Place::Body:
        if (name != "spreadsheet") return Place::Skipped;
        handOff = handOffSpreadsheet_;
        return Place::Spreadsheet;
    case Place::Spreadsheet: {
        if (name != "table") return Place::Skipped;
        const std::size_t index = tables_++;
        if (walk_.tables)
            walk_.tables->push_back(
                {std::string(valueOr(attribute(atts, "name"))), std::string(valueOr(attribute(atts, "style-name")))});
        if (!walk_.cells || index != walk_.target) return Place::Skipped;
        walk_.found = true;
        return Place::Table;
    }
    case Place::Table:
    case Place::RowGroup: return tableChild(name, atts);
    case Place::Row:
        if (name != "table-cell" && name != "covered-table-cell") return Place::Skipped;
        walk_.cells->startCell(cellStart(atts, name == "covered-table-cell"));
        return Place::Cell;
    case Place::Cell:
        if ((name == "p" || name == "h") && walk_.cells->wantsParagraphs()) {
            walk_.cells->startParagraph();
            return Place::Paragraph;
        }
        return Place::Skipped;
    case Place::Paragraph:
    case Place::Inline:
        if (name == "s")
            walk_.cells->spaces(valueOr(attribute(atts, "c")));
        else if (name == "tab")
            walk_.cells->tab();
        else if (name == "line-break")
            walk_.cells->lineBreak();
        else if (!isOutsideParagraphText(name))
            return Place::Inline;
        return Place::Skipped;
    case Place::Skipped: return Place::Skipped;
    }
    return Place::Skipped;
}

void ContentHandler::start(std::string_view name, const char** atts) {
    places_.push_back(places_.empty() ? Place::Document : placeOf(places_.back(), name, atts));
}

void ContentHandler::end(std::string_view) {
    const Place place = places_.back();
    places_.pop_back();
    switch (place) {
    case Place::Row: walk_.cells->endRow(); break;
    case Place::Cell: walk_.cells->endCell(); break;
    case Place::Table: done = true; break;  // the rest of the content holds nothing of this table
    default: break;
    }
}

void ContentHandler::text(const char* s, int len) {
    if (places_.empty()) return;
    const Place place = places_.back();
    if (place == Place::Paragraph || place == Place::Inline)
        walk_.cells->text(std::string_view(s, static_cast<std::size_t>(len)));
}

}  // namespace velorin::workbook::ods
