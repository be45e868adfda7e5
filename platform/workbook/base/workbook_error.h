// The one error type of the workbook reader.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace velorin::workbook {

// Every failure of the reader: the message names the file and the cause in
// plain words, e.g. `data.xlsx: the sheet "Data" is not in this workbook`.
class WorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A size as messages give it: "16 MiB", or "4096 bytes" below a mebibyte.
inline std::string sizeText(std::uint64_t bytes) {
    return bytes >= (std::uint64_t{1} << 20) ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

}  // namespace velorin::workbook
