// libFuzzer target for the workbook reader: the input bytes become a file,
// which is listed and whose every sheet is read, as the program would. Any
// outcome but a result or a WorkbookError (a crash, a sanitizer report, a
// hang, runaway memory) is a finding. Built as fuzz_xls, fuzz_xlsx, fuzz_ods
// and fuzz_csv, which differ only in their seeds and the temporary file's
// extension (which lets a file with no other format's content be read as
// delimited text). A zip is read a second time with every part streamed, as
// parts larger than 256 KiB are, so that small inputs reach the streaming
// inflater too.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/workbook/package/zip_package.h"
#include "platform/workbook/table/table_builder.h"
#include "platform/workbook/workbook_reader.h"
#include "platform/workbook/xlsx/xlsx_reader.h"

#ifndef VELORIN_FUZZ_SUFFIX
#define VELORIN_FUZZ_SUFFIX ".bin"
#endif

namespace {

std::string scratchPath() {
    std::string dir = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    return dir + "/velorin-fuzz-" + std::to_string(::getpid()) + VELORIN_FUZZ_SUFFIX;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = scratchPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size > 0 && std::fwrite(data, 1, size, f) != size) {
        std::fclose(f);
        return 0;
    }
    std::fclose(f);
    try {
        for (const auto& sheet : velorin::workbook::listSheets(path)) {
            try {
                velorin::workbook::WorksheetTable t = velorin::workbook::readSheet(path, sheet.name);
                (void)t;
            } catch (const velorin::workbook::WorkbookError&) {}
        }
    } catch (const velorin::workbook::WorkbookError&) {}
    if (size >= 4 && velorin::workbook::package::looksLikeZip({data, 4})) {
        namespace wb = velorin::workbook;
        try {
            wb::xlsx::Limits streamed;
            streamed.maxWholePartBytes = 0;
            const wb::WorkbookFile file(path);
            const auto book = wb::xlsx::open(file, streamed, wb::xlsx::SheetParser::Fast);
            for (std::size_t i = 0; i < book->sheets().size(); ++i) {
                try {
                    wb::TableBuilder builder(file.name());
                    book->readSheet(i, builder);
                    (void)builder.finish();
                } catch (const wb::WorkbookError&) {}
            }
        } catch (const wb::WorkbookError&) {}
    }
    return 0;
}
