// workbook-dump FILE (or --help): prints a workbook's worksheets and their non-empty cells
// as JSON (rows below 500 and columns below 100; "truncated" tells when a sheet
// has cells beyond), so the reader can be checked against other readers.
//
// The workbook is opened once and the JSON written sheet by sheet as each is
// read. A cell is [row, column, kind, value]; a text longer than
// "max_text_bytes" is cut there (at a character boundary) and its cell gets a
// fifth element, the whole text's length in bytes. A sheet that cannot be
// read gets an "error" in place of its cells.
//
// A workbook it cannot open, or one without a worksheet, gives one line on
// standard error and status 1; so does a sheet that cannot be read (after
// the whole JSON is written).
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/workbook/base/workbook_file.h"
#include "platform/workbook/table/cell_window.h"
#include "platform/workbook/workbook_formats.h"
#include "platform/workbook/workbook_reader.h"

namespace wb = velorin::workbook;

namespace {

// The window of cells written for each sheet.
constexpr std::uint32_t kRows = 500;
constexpr std::uint32_t kCols = 100;
// The most bytes of one text written: enough to tell texts apart, while a
// long text repeated over the window's cells stays a few megabytes.
constexpr std::size_t kMaxTextBytes = 4096;
// Output is handed to standard output whenever this much has gathered.
constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

class JsonOut {
public:
    ~JsonOut() { flush(); }
    JsonOut& raw(std::string_view s) {
        out_ += s;
        if (out_.size() >= kFlushBytes) flush();
        return *this;
    }
    JsonOut& string(std::string_view s);
    JsonOut& number(double v);
    JsonOut& integer(std::uint64_t v) { return raw(std::to_string(v)); }
    void flush() {
        std::fwrite(out_.data(), 1, out_.size(), stdout);
        out_.clear();
    }

private:
    std::string out_;
};

JsonOut& JsonOut::string(std::string_view s) {
    out_.push_back('"');
    for (unsigned char ch : s) {
        switch (ch) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
            if (ch < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", ch);
                out_ += buf;
            } else {
                out_.push_back(static_cast<char>(ch));
            }
        }
    }
    return raw("\"");
}

JsonOut& JsonOut::number(double v) {
    if (!std::isfinite(v)) return raw("null");  // JSON has no NaN or infinity
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return raw(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void putCell(JsonOut& out, const wb::CellWindow::Cell& c) {
    out.raw("[").integer(c.row).raw(", ").integer(c.col).raw(", ");
    switch (c.kind) {
    case wb::RawKind::Number: out.raw("\"n\", ").number(c.number); break;
    case wb::RawKind::Text: out.raw("\"s\", ").string(c.text); break;
    case wb::RawKind::Boolean: out.raw("\"b\", ").raw(c.number != 0 ? "true" : "false"); break;
    case wb::RawKind::Error: out.raw("\"e\", ").string(c.text); break;
    }
    if (c.cutFrom != 0) out.raw(", ").integer(c.cutFrom);
    out.raw("]");
}

// One sheet's object; false when the sheet could not be read.
bool putSheet(JsonOut& out, wb::Workbook& book, std::size_t index, std::string& error) {
    const wb::SheetInfo& sheet = book.sheets()[index];
    out.raw("{\"name\": ").string(sheet.name).raw(", \"hidden\": ").raw(sheet.hidden ? "true" : "false");
    wb::CellWindow window(kRows, kCols, kMaxTextBytes);
    try {
        book.readSheet(index, window);
    } catch (const wb::WorkbookError& e) {
        error = e.what();
        out.raw(", \"error\": ").string(error).raw("}");
        return false;
    }
    out.raw(", \"cells\": [");
    bool first = true;
    for (const wb::CellWindow::Cell& c : window.takeCells()) {
        out.raw(first ? "\n    " : ",\n    ");
        first = false;
        putCell(out, c);
    }
    out.raw("], \"truncated\": ").raw(window.truncated() ? "true" : "false").raw("}");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        // A file named so is read as ./--help.
        std::printf(
            "usage: workbook-dump FILE\n"
            "Prints the worksheets of FILE (.xlsx, .xls, .ods, .fods, .csv, .tsv, .txt) and their non-empty\n"
            "cells (rows below %u, columns below %u) as JSON on standard output.\n",
            kRows, kCols);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: workbook-dump FILE\n");
        return 2;
    }
    const std::string path = argv[1];
    std::string error;
    try {
        wb::Workbook book(path);
        if (book.sheets().empty()) throw wb::WorkbookError(wb::displayName(path) + ": the workbook holds no worksheet");
        JsonOut out;
        out.raw("{\"file\": ").string(wb::displayName(path)).raw(", \"format\": ");
        out.string(book.formatName());
        out.raw(", \"reader\": \"velorin\", \"error\": null, \"max_text_bytes\": ").integer(kMaxTextBytes);
        out.raw(",\n \"sheets\": [");
        for (std::size_t i = 0; i < book.sheets().size(); ++i) {
            out.raw(i ? ",\n  " : "\n  ");
            std::string sheetError;
            if (!putSheet(out, book, i, sheetError) && error.empty()) error = sheetError;
        }
        out.raw("]}\n");
    } catch (const wb::WorkbookError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fflush(stdout);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
