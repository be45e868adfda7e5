// The front door: each operation opens the file once, tells its format from
// the bytes read and hands the open file to that format's reader.
#include "platform/workbook/workbook_reader.h"

#include <exception>
#include <new>

#include "platform/workbook/base/workbook_file.h"
#include "platform/workbook/table/table_builder.h"
#include "platform/workbook/workbook_formats.h"

namespace velorin::workbook {

namespace {

// Clears the upper halves of the AVX registers (vzeroupper), on processors
// that have them. Code that leaves them dirty without clearing them (Qt's
// string hash on processors with VAES does, and a GUI application hashes
// strings as it starts) makes every later SSE instruction of the process
// wait on them: the reader, built for SSE2, then takes about 1.7 times as
// long. Each operation starts clean; nothing else runs while it reads.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx"))) void clearUpperVectorState() { __builtin_ia32_vzeroupper(); }
void startClean() {
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx) clearUpperVectorState();
}
#else
void startClean() {}
#endif

// Runs `f`, turning any other failure into a WorkbookError naming the file.
template <class F>
auto guarded(const std::string& path, F&& f) -> decltype(f()) {
    startClean();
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

Workbook::Workbook(const std::string& path) : path_(path) {
    guarded(path_, [&] {
        file_ = std::make_unique<WorkbookFile>(path_);
        reader_ = &formatOf(*file_);
        book_ = reader_->open(*file_);
    });
}

Workbook::~Workbook() = default;

void Workbook::readSheet(std::size_t index, CellSink& sink) {
    guarded(path_, [&] { book_->readSheet(index, sink); });
}

void Workbook::readSheet(const std::string& name, CellSink& sink) {
    const auto& list = sheets();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return readSheet(i, sink);
    file_->fail("the sheet \"" + name + "\" is not in this workbook");
}

std::vector<SheetInfo> listSheets(const std::string& path) { return Workbook(path).sheets(); }

WorksheetTable readSheet(const std::string& path, const std::string& sheetName) {
    TableBuilder builder(displayName(path));
    Workbook(path).readSheet(sheetName, builder);
    return guarded(path, [&] { return builder.finish(); });
}

}  // namespace velorin::workbook
