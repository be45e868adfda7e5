// The bytes of an opened workbook file at any offset, for the readers that
// look past its first bytes themselves (the OpenDocument sniff, delimited
// text). It reads through a descriptor of its own, by offset, so it never
// moves the read position that a library may share with the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velorin::workbook {

class WorkbookFile;

class FileBytes {
public:
    // Throws WorkbookError naming the file when no descriptor can be had.
    explicit FileBytes(const WorkbookFile& file);
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // Reads up to `n` bytes at `offset` into `dst`; the count read (short
    // only at the end of the file). Throws WorkbookError on a read error.
    std::size_t readAt(std::uint64_t offset, char* dst, std::size_t n) const;
    // Up to `n` bytes from the start of the file.
    std::string head(std::size_t n) const;

private:
    const WorkbookFile& file_;
    int fd_ = -1;
};

}  // namespace velorin::workbook
