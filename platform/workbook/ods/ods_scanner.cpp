#include "platform/workbook/ods/ods_scanner.h"

#include <string>
#include <vector>

#include "platform/workbook/ods/ods_markup.h"

namespace velorin::workbook::ods {

namespace {

using Token = MarkupReader::Token;
using Tag = MarkupReader::Tag;

// The value of the first attribute whose local name is `name`, or "".
std::string_view attributeOf(const Tag& t, std::string_view name) {
    for (std::size_t i = 0; i < t.count; ++i)
        if (localPart(t.atts[i].name) == name) return t.atts[i].value;
    return {};
}

// Names of elements open inside the one being walked (row groups, spans),
// one after another, so that each end tag is checked against its start tag.
class OpenNames {
public:
    bool push(std::string_view name) {
        if (at_.size() >= MarkupReader::kMaxSkipDepth) return false;
        at_.push_back(names_.size());
        names_ += name;
        return true;
    }
    bool empty() const { return at_.empty(); }
    // Closes the innermost element; false when `name` is not its name.
    bool pop(std::string_view name) {
        if (std::string_view(names_).substr(at_.back()) != name) return false;
        names_.resize(at_.back());
        at_.pop_back();
        return true;
    }

private:
    std::string names_;
    std::vector<std::size_t> at_;
};

}  // namespace

class SpreadsheetScanner::Walk {
public:
    Walk(ContentWalk& walk, MarkupReader& r) : walk_(walk), r_(r) {}

    // The content of <office:spreadsheet> (`element`: its name as the start
    // tag has it): its tables, listed, or passed over up to the one read.
    bool spreadsheet(std::string_view element) {
        const std::string name(element);
        TableCells passOver{TableCells::PassOver{}};
        std::size_t index = 0;
        for (;;) {
            switch (r_.next()) {
            case Token::Text: break;
            case Token::Refused: return false;
            case Token::End: return r_.tag().name == name;
            case Token::Start: {
                const Tag& t = r_.tag();
                if (localPart(t.name) != "table") {
                    if (!skip()) return false;
                    break;
                }
                const std::size_t i = index++;
                if (walk_.tables)
                    walk_.tables->push_back(
                        {std::string(attributeOf(t, "name")), std::string(attributeOf(t, "style-name"))});
                const bool read = walk_.cells && i == walk_.target;
                cells_ = read ? walk_.cells : &passOver;
                if (!t.empty && !table()) return false;
                if (read) {
                    walk_.found = true;
                    return true;  // the rest holds nothing of this table
                }
                break;
            }
            }
        }
    }

private:
    bool skip() { return r_.tag().empty || r_.skipElement(); }

    // A table whose start tag was just read: its rows, also inside row groups.
    bool table() {
        // The usual row start, as LibreOffice writes it: a style and nothing else.
        static constexpr std::string_view kRow = "<table:table-row table:style-name=\"";
        tableName_ = r_.tag().name;
        OpenNames groups;
        for (;;) {
            const std::size_t mark = r_.mark();
            std::string_view style;
            if (r_.literal(kRow)) {
                if (r_.valueThen(style, "\">")) {
                    if (!row("table:table-row", {}, false)) return false;
                    continue;
                }
                r_.reset(mark);
            }
            switch (r_.next()) {
            case Token::Text: break;
            case Token::Refused: return false;
            case Token::End:
                if (groups.empty()) return r_.tag().name == tableName_;
                if (!groups.pop(r_.tag().name)) return false;
                break;
            case Token::Start: {
                const Tag& t = r_.tag();
                const std::string_view name = localPart(t.name);
                if (name == "table-row") {
                    rowName_ = t.name;
                    if (!row(rowName_, attributeOf(t, "number-rows-repeated"), t.empty)) return false;
                } else if (isRowGroup(name)) {
                    if (!t.empty && !groups.push(t.name)) return false;
                } else if (!skip()) {
                    return false;
                }
                break;
            }
            }
        }
    }

    // A row whose start tag `name` was read, with its table:number-rows-repeated.
    bool row(std::string_view name, std::string_view repeat, bool empty) {
        cells_->startRow(repeat);
        if (!empty) {
            for (bool open = true; open;) {
                switch (usualCell()) {
                case Usual::Read: continue;
                case Usual::Refused: return false;
                case Usual::No: break;
                }
                switch (r_.next()) {
                case Token::Text: break;
                case Token::Refused: return false;
                case Token::End:
                    if (r_.tag().name != name) return false;
                    open = false;
                    break;
                case Token::Start: {
                    const std::string_view local = localPart(r_.tag().name);
                    if (local == "table-cell" || local == "covered-table-cell") {
                        if (!cell(local == "covered-table-cell")) return false;
                    } else if (!skip()) {
                        return false;
                    }
                    break;
                }
                }
            }
        }
        cells_->endRow();
        return true;
    }

    // A cell whose start tag next() just read.
    bool cell(bool covered) {
        const Tag& t = r_.tag();
        CellStart c;
        c.covered = covered;
        for (std::size_t i = 0; i < t.count; ++i) takeCellAttribute(c, t.atts[i].name, t.atts[i].value);
        cellName_ = t.name;
        return cellContent(c, cellName_, t.empty);
    }

    enum class Usual : std::uint8_t { No, Read, Refused };

    // The usual cells first, exactly as LibreOffice writes them: a number
    // and a text, start tag and all; anything else goes through next().
    Usual usualCell() {
        static constexpr std::string_view kNumber = "<table:table-cell office:value-type=\"float\" office:value=\"";
        static constexpr std::string_view kNumberEnd = "\" calcext:value-type=\"float\">";
        static constexpr std::string_view kText =
            "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\">";
        CellStart c;
        const std::size_t mark = r_.mark();
        if (r_.literal(kNumber)) {
            if (!r_.valueThen(c.value, kNumberEnd)) {
                r_.reset(mark);
                return Usual::No;
            }
            c.valueType = c.calcextType = "float";
        } else if (r_.literal(kText)) {
            c.valueType = c.calcextType = "string";
        } else {
            return Usual::No;
        }
        return cellContent(c, "table:table-cell", false) ? Usual::Read : Usual::Refused;
    }

    // The content of a cell whose start tag `name` was read, and its end tag.
    bool cellContent(const CellStart& c, std::string_view name, bool empty) {
        TableCells& cells = *cells_;
        cells.startCell(c);
        if (!empty && !cellParagraphs(name)) return false;
        cells.endCell();
        return true;
    }

    bool cellParagraphs(std::string_view name) {
        TableCells& cells = *cells_;
        // The usual shape first, as it is written: one paragraph of plain text.
        std::string_view text;
        if (r_.plainElement("<text:p>", "</text:p>", text)) {
            if (cells.wantsParagraphs()) {
                cells.startParagraph();
                cells.text(text);
            }
            const std::size_t mark = r_.mark();
            if (r_.literal("</") && r_.literal(name) && r_.literal(">")) return true;
            r_.reset(mark);
        }
        for (;;) {
            switch (r_.next()) {
            case Token::Text: break;
            case Token::Refused: return false;
            case Token::End: return r_.tag().name == name;
            case Token::Start: {
                const std::string_view local = localPart(r_.tag().name);
                if ((local == "p" || local == "h") && cells.wantsParagraphs()) {
                    cells.startParagraph();
                    if (!r_.tag().empty && !paragraph()) return false;
                } else if (!skip()) {
                    return false;
                }
                break;
            }
            }
        }
    }

    // The content of a paragraph whose start tag was just read.
    bool paragraph() {
        TableCells& cells = *cells_;
        paragraphName_ = r_.tag().name;
        OpenNames inside;
        for (;;) {
            switch (r_.next()) {
            case Token::Text: cells.text(r_.text()); break;
            case Token::Refused: return false;
            case Token::End:
                if (inside.empty()) return r_.tag().name == paragraphName_;
                if (!inside.pop(r_.tag().name)) return false;
                break;
            case Token::Start: {
                const Tag& t = r_.tag();
                const std::string_view local = localPart(t.name);
                if (local == "s") {
                    cells.spaces(attributeOf(t, "c"));
                } else if (local == "tab") {
                    cells.tab();
                } else if (local == "line-break") {
                    cells.lineBreak();
                } else if (!isOutsideParagraphText(local)) {
                    if (!t.empty && !inside.push(t.name)) return false;
                    break;
                }
                if (!skip()) return false;
                break;
            }
            }
        }
    }

    ContentWalk& walk_;
    MarkupReader& r_;
    TableCells* cells_ = nullptr;  // those of the table walked: read, or passed over
    // The names of the elements open at each level, as their start tags have them.
    std::string tableName_, rowName_, cellName_, paragraphName_;
};

bool SpreadsheetScanner::scan(std::string_view element, std::string_view first, package::PartInput& in) {
    if (localPart(element) != "spreadsheet") return false;
    MarkupReader reader(first, in);
    return Walk(walk_, reader).spreadsheet(element);
}

}  // namespace velorin::workbook::ods
