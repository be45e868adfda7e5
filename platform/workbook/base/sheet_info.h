// A worksheet as a workbook lists it: its name and whether it is hidden.
#pragma once

#include <string>

namespace velorin::workbook {

struct SheetInfo {
    std::string name;
    bool hidden = false;  // hidden or very hidden
};

}  // namespace velorin::workbook
