// Inputs that once crashed the reader or its sanitizers (kept in
// tests/workbook/xls/fixtures/crash/ as the fuzzer found them), and the damaged
// .xls fixtures: through the public reader each must give a result or a
// WorkbookError naming the file, never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/workbook/base/workbook_file.h"
#include "platform/workbook/workbook_reader.h"

namespace velorin::workbook {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs() {
    std::vector<fs::path> out;
    const fs::path fixtures(VELORIN_FIXTURES);
    if (fs::is_directory(fixtures / "crash"))
        for (const auto& e : fs::directory_iterator(fixtures / "crash"))
            if (e.is_regular_file()) out.push_back(e.path());
    if (fs::is_directory(fixtures))
        for (const auto& e : fs::directory_iterator(fixtures))
            if (e.is_regular_file() && e.path().filename().string().rfind("xls_", 0) == 0) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Lists the sheets and reads each; true when everything read.
bool readAll(const std::string& path) {
    try {
        for (const auto& sheet : listSheets(path)) {
            WorksheetTable t = readSheet(path, sheet.name);
            for (const auto& column : t.columns) EXPECT_EQ(column.size(), t.rowCount);
            EXPECT_EQ(t.headers.size(), t.columns.size());
        }
        return true;
    } catch (const WorkbookError& e) {
        std::string msg = e.what();
        EXPECT_EQ(msg.rfind(displayName(path) + ": ", 0), 0u) << msg;
        return false;
    }
}

TEST(XlsCrashRegression, EveryInputGivesAResultOrAWorkbookError) {
    auto files = inputs();
    ASSERT_FALSE(files.empty()) << "no fixtures found under " << VELORIN_FIXTURES;
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        readAll(f.string());
    }
}

TEST(XlsCrashRegression, SoundFixturesReadThroughThePublicReader) {
    // The same fixtures the .xls table test reads cell by cell must also come
    // through format detection and the table builder.
    for (const char* name : {"xls_biff8_records.xls", "xls_raw_biff8.xls", "xls_biff5_cp1251.xls",
                             "xls_biff5_cp1252.xls", "xls_xlwt_basic.xls"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(readAll(std::string(VELORIN_FIXTURES) + "/" + name));
    }
}

}  // namespace
}  // namespace velorin::workbook
