// The one error type of the workbook reader.
#pragma once

#include <stdexcept>

namespace velorin::workbook {

// Every failure of the reader: the message names the file and the cause in
// plain words, e.g. `data.xlsx: the sheet "Data" is not in this workbook`.
class WorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace velorin::workbook
