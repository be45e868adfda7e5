// libFuzzer target for the workbook reader: the input bytes become a file,
// which is listed and whose every sheet is read, as the program would. Any
// outcome but a result or a WorkbookError (a crash, a sanitizer report, a
// hang, runaway memory) is a finding. Built as fuzz_xls, fuzz_xlsx, fuzz_ods
// and fuzz_csv, which differ only in their seeds and the temporary file's
// extension (which lets a file with no other format's content be read as
// delimited text).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/workbook/workbook_reader.h"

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
    return 0;
}
