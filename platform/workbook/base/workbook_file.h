// A workbook file opened once for one read: the front door opens it, tells
// its format from the first bytes it read, and hands it to that format's
// reader, which reads on from the same open file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velorin::workbook {

// The file's name as error messages show it (its last path component).
std::string displayName(const std::string& path);

class WorkbookFile {
public:
    // The bytes read from the start of the file to tell its format: enough
    // for the longest signature (the compound file's, eight bytes).
    static constexpr std::size_t kHeadBytes = 8;

    // Opens `path` for reading and reads its first bytes. Throws WorkbookError
    // for an empty path, a missing or unreadable file, a folder or an empty file.
    explicit WorkbookFile(const std::string& path);
    ~WorkbookFile();
    WorkbookFile(const WorkbookFile&) = delete;
    WorkbookFile& operator=(const WorkbookFile&) = delete;

    const std::string& path() const { return path_; }
    // The name messages start with ("data.xlsx").
    const std::string& name() const { return name_; }
    std::uint64_t size() const { return size_; }
    // The first bytes of the file: kHeadBytes, or all of a shorter file.
    std::span<const std::uint8_t> head() const { return {head_.data(), headSize_}; }

    // A descriptor of its own on the file, for a library that takes one
    // (libzip); the caller closes it. It shares the file's read position, so
    // one library at a time reads through it. -1 when none can be made.
    int duplicateDescriptor() const;
    // The same as a stdio stream (for libgsf), or null; the caller closes it.
    std::FILE* openStream() const;
    // The whole file; false when it cannot be read to its end.
    bool readAll(std::vector<std::uint8_t>& out) const;

    // Throws WorkbookError("<name>: <why>").
    [[noreturn]] void fail(std::string_view why) const;

private:
    std::string path_;
    std::string name_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::array<std::uint8_t, kHeadBytes> head_{};
    std::size_t headSize_ = 0;
};

}  // namespace velorin::workbook
