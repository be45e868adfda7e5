// workbook-dump FILE: prints a workbook's worksheets and their non-empty cells
// as JSON (rows below 500 and columns below 100; "truncated" tells when a sheet
// has cells beyond), so the reader can be checked against other readers.
// A workbook it cannot read gives one line on standard error and status 1.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/workbook/cell_window.h"
#include "platform/workbook/workbook_file.h"
#include "platform/workbook/workbook_formats.h"
#include "platform/workbook/workbook_reader.h"

namespace wb = velorin::workbook;

namespace {

constexpr std::uint32_t kRows = 500;
constexpr std::uint32_t kCols = 100;

void putString(std::string& out, std::string_view s) {
    out.push_back('"');
    for (unsigned char ch : s) {
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (ch < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", ch);
                out += buf;
            } else {
                out.push_back(static_cast<char>(ch));
            }
        }
    }
    out.push_back('"');
}

void putNumber(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";  // JSON has no NaN or infinity
        return;
    }
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: workbook-dump FILE\n");
        return 2;
    }
    const std::string path = argv[1];
    try {
        const wb::WorkbookFormat format = wb::detectFormat(path);
        const std::vector<wb::SheetInfo> sheets = wb::listSheets(path);
        std::string out = "{\"file\": ";
        putString(out, wb::displayName(path));
        out += ", \"format\": ";
        out += format == wb::WorkbookFormat::Xlsx ? "\"xlsx\"" : "\"xls\"";
        out += ", \"reader\": \"velorin\", \"error\": null,\n \"sheets\": [";
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            wb::CellWindow window(kRows, kCols);
            wb::readSheetCells(path, sheets[i].name, window);
            out += i ? ",\n  " : "\n  ";
            out += "{\"name\": ";
            putString(out, sheets[i].name);
            out += ", \"hidden\": ";
            out += sheets[i].hidden ? "true" : "false";
            out += ", \"cells\": [";
            bool first = true;
            for (const wb::CellWindow::Cell& c : window.takeCells()) {
                out += first ? "\n    [" : ",\n    [";
                first = false;
                out += std::to_string(c.row) + ", " + std::to_string(c.col) + ", ";
                switch (c.kind) {
                case wb::RawKind::Number:
                    out += "\"n\", ";
                    putNumber(out, c.number);
                    break;
                case wb::RawKind::Text:
                    out += "\"s\", ";
                    putString(out, c.text);
                    break;
                case wb::RawKind::Boolean:
                    out += "\"b\", ";
                    out += c.number != 0 ? "true" : "false";
                    break;
                case wb::RawKind::Error:
                    out += "\"e\", ";
                    putString(out, c.text);
                    break;
                }
                out += "]";
            }
            out += "], \"truncated\": ";
            out += window.truncated() ? "true" : "false";
            out += "}";
        }
        out += "]}\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    } catch (const wb::WorkbookError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
