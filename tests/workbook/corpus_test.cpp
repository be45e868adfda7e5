// Reads every workbook of the shared real-world corpus and compares sheet
// names, hidden flags and cells (in the reference window of 500 rows by 100
// columns) with the reference dumps made by two other readers. Skipped when
// the corpus is absent. Prints a summary of the files that differ.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/workbook/table/cell_window.h"
#include "platform/workbook/workbook_formats.h"
#include "platform/workbook/workbook_reader.h"
#include "tests/workbook/support/entry_points.h"

namespace fs = std::filesystem;
namespace wb = velorin::workbook;

namespace {

// A small JSON reader, enough for the reference dumps.
struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool b = false;
    double n = 0;
    std::string s;
    std::vector<Json> a;
    std::map<std::string, Json> o;
    const Json& operator[](const std::string& k) const {
        static const Json none;
        auto it = o.find(k);
        return it == o.end() ? none : it->second;
    }
};

class JsonParser {
public:
    explicit JsonParser(const std::string& t) : t_(t) {}
    Json parse() {
        Json v = value();
        ws();
        if (i_ != t_.size()) fail();
        return v;
    }

private:
    [[noreturn]] void fail() { throw std::runtime_error("bad JSON at " + std::to_string(i_)); }
    void ws() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r' || t_[i_] == '\t')) ++i_;
    }
    bool lit(const char* w) {
        const std::size_t n = std::strlen(w);
        if (t_.compare(i_, n, w) != 0) return false;
        i_ += n;
        return true;
    }
    static void utf8(std::string& out, unsigned cp) {
        if (cp < 0x80)
            out += static_cast<char>(cp);
        else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    unsigned hex4() {
        if (i_ + 4 > t_.size()) fail();
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = t_[i_++];
            v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        return v;
    }
    std::string str() {
        if (t_[i_++] != '"') fail();
        std::string out;
        while (i_ < t_.size() && t_[i_] != '"') {
            char c = t_[i_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            c = t_[i_++];
            switch (c) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                unsigned cp = hex4();
                if (cp >= 0xD800 && cp <= 0xDBFF && t_.compare(i_, 2, "\\u") == 0) {
                    i_ += 2;
                    const unsigned lo = hex4();
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                }
                utf8(out, cp);
                break;
            }
            default: out += c;
            }
        }
        ++i_;
        return out;
    }
    Json value() {
        ws();
        if (i_ >= t_.size()) fail();
        Json v;
        const char c = t_[i_];
        if (c == '{') {
            v.kind = Json::Object;
            ++i_;
            ws();
            if (t_[i_] == '}') {
                ++i_;
                return v;
            }
            for (;;) {
                ws();
                std::string k = str();
                ws();
                if (t_[i_++] != ':') fail();
                v.o[k] = value();
                ws();
                if (t_[i_] == ',') {
                    ++i_;
                    continue;
                }
                if (t_[i_++] != '}') fail();
                return v;
            }
        }
        if (c == '[') {
            v.kind = Json::Array;
            ++i_;
            ws();
            if (t_[i_] == ']') {
                ++i_;
                return v;
            }
            for (;;) {
                v.a.push_back(value());
                ws();
                if (t_[i_] == ',') {
                    ++i_;
                    continue;
                }
                if (t_[i_++] != ']') fail();
                return v;
            }
        }
        if (c == '"') {
            v.kind = Json::String;
            v.s = str();
            return v;
        }
        if (lit("true")) {
            v.kind = Json::Bool;
            v.b = true;
            return v;
        }
        if (lit("false")) {
            v.kind = Json::Bool;
            return v;
        }
        if (lit("null")) return v;
        v.kind = Json::Number;
        std::size_t j = i_;
        while (j < t_.size() && std::strchr("+-0123456789.eE", t_[j])) ++j;
        const auto r = std::from_chars(t_.data() + i_, t_.data() + j, v.n);
        if (r.ec != std::errc()) fail();
        i_ = j;
        return v;
    }
    const std::string& t_;
    std::size_t i_ = 0;
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string describe(const wb::CellWindow::Cell& c) {
    std::ostringstream os;
    os.precision(17);
    os << "[" << c.row << "," << c.col << ",";
    switch (c.kind) {
    case wb::RawKind::Number: os << "n," << c.number; break;
    case wb::RawKind::Text: os << "s,\"" << c.text << "\""; break;
    case wb::RawKind::Boolean: os << "b," << (c.number != 0 ? "true" : "false"); break;
    case wb::RawKind::Error: os << "e," << c.text; break;
    }
    os << "]";
    return os.str();
}

wb::CellWindow::Cell fromOracle(const Json& j) {
    wb::CellWindow::Cell c;
    c.row = static_cast<std::uint32_t>(j.a.at(0).n);
    c.col = static_cast<std::uint32_t>(j.a.at(1).n);
    const std::string& kind = j.a.at(2).s;
    const Json& v = j.a.at(3);
    if (kind == "n") {
        c.kind = wb::RawKind::Number;
        c.number = v.n;
    } else if (kind == "s") {
        c.kind = wb::RawKind::Text;
        c.text = v.s;
    } else if (kind == "b") {
        c.kind = wb::RawKind::Boolean;
        c.number = v.b ? 1 : 0;
    } else {
        c.kind = wb::RawKind::Error;
        c.text = v.s;
    }
    return c;
}

}  // namespace

TEST(Corpus, AgreesWithTheReferenceReaders) {
    const fs::path root = fs::path(VELORIN_SHARED_WORKBOOKS) / "corpus";
    if (!fs::is_directory(root / "files") || !fs::is_directory(root / "oracle"))
        GTEST_SKIP() << "the shared workbook corpus is not here: " << root;

    int files = 0, readable = 0, namesAgree = 0, cellsAgree = 0, cleanErrors = 0, refused = 0;
    std::vector<std::string> differences;
    std::vector<fs::path> paths;
    for (const auto& e : fs::directory_iterator(root / "files")) paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        ++files;
        const std::string name = path.filename().string();
        const fs::path oraclePath = root / "oracle" / (name + ".json");
        if (!fs::exists(oraclePath)) continue;
        const Json oracle = JsonParser(readFile(oraclePath)).parse();

        std::vector<wb::SheetInfo> sheets;
        std::string ourError;
        std::vector<std::vector<wb::CellWindow::Cell>> ourCells;
        std::vector<bool> ourTruncated;
        try {
            sheets = wb::listSheets(path.string());
            for (const auto& s : sheets) {
                wb::CellWindow window(500, 100);
                wb::readSheetCells(path.string(), s.name, window);
                ourCells.push_back(window.takeCells());
                ourTruncated.push_back(window.truncated());
            }
        } catch (const wb::WorkbookError& e) {
            ourError = e.what();
            EXPECT_EQ(std::string(e.what()).rfind(name + ": ", 0), 0u)
                << "message must start with the file name: " << e.what();
        }
        if (oracle["error"].kind != Json::Null) {
            if (!ourError.empty()) ++cleanErrors;
            continue;  // the reference asserts nothing about this file
        }
        ++readable;
        if (!ourError.empty()) {
            // Old formats we refuse on purpose (Excel 2.x to 4.0) with an error that says so.
            if (ourError.find("unsupported version") != std::string::npos) {
                ++refused;
                differences.push_back(name + ": refused as an unsupported version (" + ourError + ")");
            } else {
                differences.push_back(name + ": we fail (" + ourError + "), the reference reads it");
            }
            continue;
        }
        const auto& osheets = oracle["sheets"].a;
        bool same = osheets.size() == sheets.size();
        for (std::size_t i = 0; same && i < sheets.size(); ++i)
            same = osheets[i]["name"].s == sheets[i].name && osheets[i]["hidden"].b == sheets[i].hidden;
        if (!same) {
            std::string ours, theirs;
            for (const auto& s : sheets) ours += "\"" + s.name + "\"" + (s.hidden ? "(h) " : " ");
            for (const auto& s : osheets) theirs += "\"" + s["name"].s + "\"" + (s["hidden"].b ? "(h) " : " ");
            differences.push_back(name + ": sheets differ: ours " + ours + "| reference " + theirs);
            continue;
        }
        ++namesAgree;
        std::string cellDiff;
        for (std::size_t i = 0; i < sheets.size() && cellDiff.empty(); ++i) {
            std::vector<wb::CellWindow::Cell> want;
            for (const Json& c : osheets[i]["cells"].a) want.push_back(fromOracle(c));
            const auto& got = ourCells[i];
            if (osheets[i]["truncated"].b != ourTruncated[i])
                cellDiff = "sheet \"" + sheets[i].name + "\": truncated flag differs";
            const std::size_t n = std::min(want.size(), got.size());
            for (std::size_t k = 0; k < n && cellDiff.empty(); ++k)
                if (!(want[k] == got[k]))
                    cellDiff = "sheet \"" + sheets[i].name + "\": ours " + describe(got[k]) + " reference " +
                               describe(want[k]);
            if (cellDiff.empty() && want.size() != got.size())
                cellDiff = "sheet \"" + sheets[i].name + "\": " + std::to_string(got.size()) + " cells, reference " +
                           std::to_string(want.size());
        }
        if (cellDiff.empty())
            ++cellsAgree;
        else
            differences.push_back(name + ": " + cellDiff);
    }

    std::printf(
        "corpus: %d files, %d readable by the reference, sheet names agree on %d, cells agree on %d (%.1f %%), "
        "%d clean errors where the reference failed too, %d refused as unsupported versions\n",
        files, readable, namesAgree, cellsAgree, readable ? 100.0 * cellsAgree / readable : 100.0, cleanErrors,
        refused);
    for (const auto& d : differences) std::printf("  differs: %s\n", d.c_str());

    EXPECT_EQ(namesAgree + refused, readable) << "sheet names must agree on every file the reference reads";
    EXPECT_GE(cellsAgree * 100, readable * 99) << "cells must agree on at least 99 % of the files";
}

// Every sheet the reference reads whole becomes a table that holds exactly its
// cells: the first non-empty row as the header, every later row a data row,
// booleans and errors as the texts the spreadsheet shows.
TEST(Corpus, EverySheetBecomesATableHoldingTheReferenceCells) {
    const fs::path root = fs::path(VELORIN_SHARED_WORKBOOKS) / "corpus";
    if (!fs::is_directory(root / "files") || !fs::is_directory(root / "oracle"))
        GTEST_SKIP() << "the shared workbook corpus is not here: " << root;

    int sheetsChecked = 0;
    std::vector<std::string> differences;
    for (const auto& e : fs::directory_iterator(root / "files")) {
        const fs::path path = e.path();
        const std::string name = path.filename().string();
        const fs::path oraclePath = root / "oracle" / (name + ".json");
        if (!fs::exists(oraclePath)) continue;
        const Json oracle = JsonParser(readFile(oraclePath)).parse();
        if (oracle["error"].kind != Json::Null) continue;
        for (const Json& sheet : oracle["sheets"].a) {
            if (sheet["truncated"].b) continue;  // the reference lists only a window of it
            const std::string where = name + " / " + sheet["name"].s;
            wb::WorksheetTable table;
            try {
                table = wb::readSheet(path.string(), sheet["name"].s);
            } catch (const wb::WorkbookError& err) {
                // Formats we refuse on purpose are counted by the test above.
                if (std::string(err.what()).find("unsupported version") == std::string::npos)
                    differences.push_back(where + ": " + err.what());
                continue;
            }
            ++sheetsChecked;
            std::vector<wb::CellWindow::Cell> cells;
            for (const Json& c : sheet["cells"].a) cells.push_back(fromOracle(c));
            if (cells.empty()) {
                if (!table.headers.empty() || table.rowCount != 0) differences.push_back(where + ": not empty");
                continue;
            }
            std::uint32_t top = UINT32_MAX, left = UINT32_MAX, bottom = 0, right = 0;
            for (const auto& c : cells) {
                top = std::min(top, c.row);
                left = std::min(left, c.col);
                bottom = std::max(bottom, c.row);
                right = std::max(right, c.col);
            }
            if (table.rowCount != bottom - top || table.columns.size() != right - left + 1u) {
                differences.push_back(where + ": " + std::to_string(table.rowCount) + " rows x " +
                                      std::to_string(table.columns.size()) + " columns, expected " +
                                      std::to_string(bottom - top) + " x " + std::to_string(right - left + 1));
                continue;
            }
            std::size_t dataCells = 0;
            std::string diff;
            for (const auto& c : cells) {
                const std::size_t col = c.col - left;
                std::string expectedText;
                switch (c.kind) {
                case wb::RawKind::Text:
                case wb::RawKind::Error: expectedText = c.text; break;
                case wb::RawKind::Boolean: expectedText = c.number != 0 ? "TRUE" : "FALSE"; break;
                case wb::RawKind::Number: break;
                }
                if (c.row == top) {
                    // A text header keeps its text; a repeat of it gets a suffix.
                    const std::string& h = table.headers[col];
                    if (c.kind != wb::RawKind::Number && h != expectedText && h.rfind(expectedText + " (", 0) != 0)
                        diff = "header " + describe(c) + " named \"" + h + "\"";
                    continue;
                }
                ++dataCells;
                const wb::Column& column = table.columns[col];
                const std::size_t row = c.row - top - 1;
                const bool same = c.kind == wb::RawKind::Number
                                      ? column.kind(row) == wb::CellKind::Number && column.number(row) == c.number
                                      : column.kind(row) == wb::CellKind::Text && column.text(row) == expectedText;
                if (!same && diff.empty()) diff = "cell " + describe(c) + " differs";
            }
            std::size_t ours = 0;
            for (const auto& column : table.columns)
                for (std::size_t r = 0; r < column.size(); ++r) ours += column.kind(r) != wb::CellKind::Empty;
            if (diff.empty() && ours != dataCells)
                diff = std::to_string(ours) + " data cells, expected " + std::to_string(dataCells);
            if (!diff.empty()) differences.push_back(where + ": " + diff);
        }
    }
    for (const auto& d : differences) std::cout << "  table differs: " << d << "\n";
    std::cout << "Corpus tables: " << sheetsChecked << " sheets checked, " << differences.size() << " differ\n";
    EXPECT_GT(sheetsChecked, 100);
    EXPECT_TRUE(differences.empty());
}
