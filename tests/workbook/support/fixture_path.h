// Where a workbook test's fixture lies: each format's fixtures sit beside that
// format's tests (tests/workbook/<format>/fixtures/), told by the file's ending.
#pragma once

#include <string>
#include <string_view>

namespace velorin::workbook::testing {

inline std::string fixturePath(std::string_view name) {
    const auto dot = name.rfind('.');
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    const char* folder = "delimited";
    if (ext == "xlsx" || ext == "xlsm") folder = "xlsx";
    else if (ext == "xls") folder = "xls";
    else if (ext == "ods" || ext == "fods") folder = "ods";
    return std::string(VELORIN_WORKBOOK_TESTS) + "/" + folder + "/fixtures/" + std::string(name);
}

}  // namespace velorin::workbook::testing
