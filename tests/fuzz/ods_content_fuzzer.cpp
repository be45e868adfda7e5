// libFuzzer target for the OpenDocument reader that mutates the XML of the
// document's content and zips it inside the harness, so that mutations reach
// the fast scanner, the expat handler and the cell rules instead of breaking
// the compressed bytes around them. The same bytes are read three ways: as
// content.xml of an .ods by the fast scanner (with its fall-back to expat)
// and by expat alone, and as a flat document. Every sheet is read, under
// small bounds so that each bound can be reached.
//
// Findings: any outcome but a result or a WorkbookError, and the two parsers
// of the .ods disagreeing on a sheet's cells or on whether it can be read.
#include <unistd.h>
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/workbook/base/workbook_error.h"
#include "platform/workbook/base/workbook_file.h"
#include "platform/workbook/ods/ods_reader.h"
#include "platform/workbook/table/cell_window.h"

namespace {

namespace wb = velorin::workbook;
namespace ods = velorin::workbook::ods;

std::string scratch(const char* suffix) {
    const std::string dir = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    return dir + "/velorin-fuzz-ods-" + std::to_string(::getpid()) + suffix;
}

bool writePackage(const std::string& path, const std::uint8_t* data, std::size_t size) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    static const std::string mimetype(ods::kSpreadsheetType);
    zip_source_t* m = zip_source_buffer(z, mimetype.data(), mimetype.size(), 0);
    zip_source_t* c = zip_source_buffer(z, data, size, 0);
    const bool ok = m && c && zip_file_add(z, "mimetype", m, 0) >= 0 && zip_file_add(z, "content.xml", c, 0) >= 0;
    if (!ok) {
        zip_discard(z);
        return false;
    }
    return zip_close(z) == 0;
}

ods::Limits smallLimits() {
    ods::Limits l;
    l.maxTextBytes = 4096;
    l.maxCells = 100000;
    l.maxRepeatedRowBytes = 8192;
    return l;
}

struct Outcome {
    bool read = false;
    std::vector<wb::CellWindow::Cell> cells;
};

Outcome readSheet(wb::OpenedWorkbook& book, std::size_t index) {
    Outcome o;
    wb::CellWindow window(1u << 20, 1u << 14, 256);
    try {
        book.readSheet(index, window);
        o.read = true;
        o.cells = window.takeCells();
    } catch (const wb::WorkbookError&) {}
    return o;
}

void readPackage(const std::string& path) {
    try {
        const wb::WorkbookFile file(path);
        const auto fast = ods::open(file, smallLimits(), ods::Parser::Fast);
        const auto expat = ods::open(file, smallLimits(), ods::Parser::ExpatOnly);
        if (fast->sheets().size() != expat->sheets().size()) std::abort();
        for (std::size_t i = 0; i < fast->sheets().size(); ++i) {
            if (fast->sheets()[i].name != expat->sheets()[i].name) std::abort();
            const Outcome a = readSheet(*fast, i), b = readSheet(*expat, i);
            if (a.read != b.read || a.cells != b.cells) std::abort();
        }
    } catch (const wb::WorkbookError&) {}
}

void readFlat(const std::string& path) {
    try {
        const wb::WorkbookFile file(path);
        const auto book = ods::openFlat(file, smallLimits());
        for (std::size_t i = 0; i < book->sheets().size(); ++i) readSheet(*book, i);
    } catch (const wb::WorkbookError&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string package = scratch(".ods"), flat = scratch(".fods");
    if (writePackage(package, data, size)) readPackage(package);
    if (std::FILE* f = std::fopen(flat.c_str(), "wb")) {
        const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
        std::fclose(f);
        if (written && size > 0) readFlat(flat);
    }
    return 0;
}
