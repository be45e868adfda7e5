/*
 * Walks the content of a spreadsheet element token by token, feeds the one table asked for to
 * TableCells, and lists table names and styles on the way when asked. scan() sets up a
 * MarkupReader and a Walk, whose methods nest as the markup does, from spreadsheet() down to
 * paragraph(). Each is entered with its start tag already read and reads through the matching end
 * tag. They share the one reader, whose current tag changes with each token, and a false from any
 * of them ends the whole walk.
 */
#include "platform/workbook/ods_scanner.h"

#include <string>
#include <vector>

#include "platform/workbook/ods_markup.h"

namespace velorin::workbook::ods {

namespace {

using Token = MarkupReader::Token;
using Tag = MarkupReader::Tag;

// The value of the first attribute whose local name is `name`, or "".
std::string_view attributeOf(const Tag& t, std::string_view name) {
    // Prefixes do not count, and a missing attribute looks the same to the caller as an empty one.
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
        // Callers ask empty() first, since back() needs an open element. With text:span and text:a
        // open, names_ is "text:spantext:a" and at_ is {0, 9}: the part from 9 on is compared,
        // then cut off.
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

    // The content of <office:spreadsheet>: its tables, listed or read.
    bool spreadsheet() {
        std::size_t index = 0;
        for (;;) {
            switch (r_.next()) {
            case Token::Text: break;
            case Token::Refused: return false;
            case Token::End: return localPart(r_.tag().name) == "spreadsheet";
            case Token::Start: {
                const Tag& t = r_.tag();
                if (localPart(t.name) != "table") {
                    if (!skip()) return false;
                    break;
                }
                // Tables are numbered from 0 in document order, wanted or not, to match
                // walk_.target: with target 1 the first table is skipped and the second read.
                const std::size_t i = index++;
                if (walk_.tables)
                    walk_.tables->push_back({std::string(attributeOf(t, "name")), std::string(attributeOf(t, "style-name"))});
                if (walk_.cells && i == walk_.target) {
                    walk_.found = true;
                    // An empty table element has no end tag, so table() would take what follows it
                    // for its content.
                    return t.empty || table();  // the rest holds nothing of this table
                }
                if (!skip()) return false;
                break;
            }
            }
        }
    }

private:
    bool skip() { return r_.tag().empty || r_.skipElement(); }

    // Row groups are looked through: their rows are taken in order as if they stood directly in
    // the table, and `groups` serves to tell a group's end tag from the table's own.
    bool table() {
        OpenNames groups;
        for (;;) {
            switch (r_.next()) {
            case Token::Text: break;
            case Token::Refused: return false;
            case Token::End:
                if (groups.empty()) return localPart(r_.tag().name) == "table";
                if (!groups.pop(r_.tag().name)) return false;
                break;
            case Token::Start: {
                const Tag& t = r_.tag();
                const std::string_view name = localPart(t.name);
                if (name == "table-row") {
                    if (!row()) return false;
                } else if (isRowGroup(name)) {
                    // An empty group brings no end tag, so pushing it would make the next end tag
                    // fail to match.
                    if (!t.empty && !groups.push(t.name)) return false;
                } else if (!skip()) {
                    return false;
                }
                break;
            }
            }
        }
    }

    bool row() {
        TableCells& cells = *walk_.cells;
        // Taken before the next token, while the current tag is still the row's. A row without
        // content is started and ended too, so its repeat count still reaches the cells.
        cells.startRow(attributeOf(r_.tag(), "number-rows-repeated"));
        if (!r_.tag().empty) {
            for (bool open = true; open;) {
                switch (r_.next()) {
                case Token::Text: break;
                case Token::Refused: return false;
                case Token::End:
                    if (localPart(r_.tag().name) != "table-row") return false;
                    open = false;
                    break;
                case Token::Start: {
                    const std::string_view name = localPart(r_.tag().name);
                    if (name == "table-cell" || name == "covered-table-cell") {
                        if (!cell(name == "covered-table-cell")) return false;
                    } else if (!skip()) {
                        return false;
                    }
                    break;
                }
                }
            }
        }
        cells.endRow();
        return true;
    }

    bool cell(bool covered) {
        TableCells& cells = *walk_.cells;
        const Tag& t = r_.tag();
        CellStart c;
        c.covered = covered;
        // The attributes must be taken before anything more is read, because t refers to the
        // reader's current tag.
        for (std::size_t i = 0; i < t.count; ++i) takeCellAttribute(c, t.atts[i].name, t.atts[i].value);
        cells.startCell(c);
        if (!t.empty) {
            // The usual shape first, as it is written: one paragraph of plain text.
            std::string_view text;
            if (r_.plainElement("<text:p>", "</text:p>", text)) {
                if (cells.wantsParagraphs()) {
                    cells.startParagraph();
                    cells.text(text);
                }
                // A match ends the cell at once. Otherwise the loop below reads on after this
                // paragraph, as for a cell with several.
                if (r_.literal(covered ? "</table:covered-table-cell>" : "</table:table-cell>")) {
                    cells.endCell();
                    return true;
                }
            }
            for (bool open = true; open;) {
                switch (r_.next()) {
                case Token::Text: break;
                case Token::Refused: return false;
                case Token::End:
                    if (localPart(r_.tag().name) != (covered ? "covered-table-cell" : "table-cell")) return false;
                    open = false;
                    break;
                case Token::Start: {
                    const std::string_view name = localPart(r_.tag().name);
                    // Asked only after startCell(); when the answer is no, the paragraph is
                    // skipped with its text. An empty paragraph still counts as one, with no text.
                    if ((name == "p" || name == "h") && cells.wantsParagraphs()) {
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
        cells.endCell();
        return true;
    }

    // The content of a paragraph whose start tag was just read.
    bool paragraph() {
        TableCells& cells = *walk_.cells;
        // A copy, because the reader's tag is another one by the time the end tag is compared. The
        // end tag must repeat the name with its prefix.
        const std::string name(r_.tag().name);
        OpenNames inside;
        for (;;) {
            switch (r_.next()) {
            case Token::Text: cells.text(r_.text()); break;
            case Token::Refused: return false;
            case Token::End:
                if (inside.empty()) return r_.tag().name == name;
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
                    // Spans and the like are entered: the break passes by the skip() below, so
                    // their text joins the paragraph. For the text a and then a text:span holding
                    // b, the cells get "a" and "b", and the span's end tag pops its name.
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
};

bool SpreadsheetScanner::scan(std::string_view element, std::string_view first, package::PartInput& in) {
    if (localPart(element) != "spreadsheet") return false;
    MarkupReader reader(first, in);
    // Nothing here takes back what walk_ was given before a false, so a second reading of the part
    // has to start from fresh results.
    return Walk(walk_, reader).spreadsheet();
}

}  // namespace velorin::workbook::ods
