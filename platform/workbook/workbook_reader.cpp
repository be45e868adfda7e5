#include "platform/workbook/workbook_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/workbook/format_readers.h"
#include "platform/workbook/table_builder.h"
#include "platform/workbook/workbook_cells.h"

namespace velorin::workbook {

namespace {

template <class F>
auto guarded(const std::string& path, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const WorkbookError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw WorkbookError(displayName(path) + ": not enough memory to read the workbook");
    } catch (const std::exception& e) {
        throw WorkbookError(displayName(path) + ": the workbook cannot be read (" + e.what() + ")");
    }
}

}  // namespace

std::string displayName(const std::string& path) {
    if (path.empty()) return "(no file name)";
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

WorkbookFormat detectFormat(const std::string& path) {
    const std::string name = displayName(path);
    if (path.empty()) throw WorkbookError(name + ": the path is empty");
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) throw WorkbookError(name + ": the file does not exist");
        throw WorkbookError(name + ": the file cannot be read (" + std::strerror(errno) + ")");
    }
    if (S_ISDIR(st.st_mode)) throw WorkbookError(name + ": this is a folder, not a workbook file");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw WorkbookError(name + ": the file cannot be read (" + std::strerror(errno) + ")");
    unsigned char head[8] = {};
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (n == 0) throw WorkbookError(name + ": the file is empty, not a workbook");
    if (n >= 4 && head[0] == 'P' && head[1] == 'K' &&
        ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6) || (head[2] == 7 && head[3] == 8)))
        return WorkbookFormat::Xlsx;
    static const unsigned char ole2[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // A password-protected .xlsx is a compound file too, holding an
    // "EncryptedPackage" stream instead of a workbook stream: the .xls reader,
    // which opens the compound file anyway, says it is encrypted.
    if (n == 8 && std::memcmp(head, ole2, 8) == 0) return WorkbookFormat::Xls;
    // A bare BIFF stream outside a compound file starts with a BOF record
    // (0x0009, 0x0209, 0x0409 or 0x0809): the .xls reader says what it is.
    if (n >= 4 && head[0] == 0x09 && (head[1] == 0x00 || head[1] == 0x02 || head[1] == 0x04 || head[1] == 0x08))
        return WorkbookFormat::Xls;
    throw WorkbookError(name + ": this is not a workbook (.xlsx or .xls)");
}

void readSheetCells(const std::string& path, const std::string& sheetName, CellSink& sink) {
    guarded(path, [&] {
        if (detectFormat(path) == WorkbookFormat::Xlsx)
            xlsx::readSheet(path, sheetName, sink);
        else
            xls::readSheet(path, sheetName, sink);
    });
}

std::vector<SheetInfo> listSheets(const std::string& path) {
    return guarded(path, [&] {
        return detectFormat(path) == WorkbookFormat::Xlsx ? xlsx::listSheets(path) : xls::listSheets(path);
    });
}

WorksheetTable readSheet(const std::string& path, const std::string& sheetName) {
    return guarded(path, [&] {
        TableBuilder builder(displayName(path));
        readSheetCells(path, sheetName, builder);
        return builder.finish();
    });
}

}  // namespace velorin::workbook
