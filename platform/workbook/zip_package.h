// A zip container opened from a workbook file (libzip) and its parts
// (entries), streamed in chunks under a cap on their unpacked size. The
// .xlsx reader reads its package through it; any zip-based format can.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>

struct zip;
struct zip_file;

namespace velorin::workbook {
class WorkbookFile;
}

namespace velorin::workbook::package {

// The most bytes one part may unpack to by default. A sheet of a million
// rows and a few columns is a few hundred megabytes; a zip bomb unpacks to
// far more. Parts are streamed, so this bounds time, not memory.
inline constexpr std::uint64_t kDefaultMaxPartBytes = std::uint64_t{4} << 30;

// True when `head` (a file's first bytes) starts like a zip file: a local
// file header, an empty archive's end record or a spanned archive's marker.
bool looksLikeZip(std::span<const std::uint8_t> head);

class ZipPackage;

// The unpacked bytes of one part, read in chunks, under the package's cap.
class PartInput {
public:
    // Bytes asked of the zip at a time.
    static constexpr std::size_t kChunkBytes = 128 * 1024;
    // Opens the part, which must be in the package (ZipPackage::has).
    PartInput(const ZipPackage& pkg, const std::string& part);
    ~PartInput();
    PartInput(const PartInput&) = delete;
    PartInput& operator=(const PartInput&) = delete;
    // Reads the next chunk (at most kChunkBytes) into `dst`; 0 at the end of
    // the part. Throws WorkbookError on a damaged zip or past the size cap.
    std::size_t read(char* dst);
    const std::string& part() const { return part_; }

private:
    const ZipPackage& pkg_;
    const std::string& part_;
    ::zip_file* file_ = nullptr;
    std::uint64_t total_ = 0;
};

class ZipPackage {
public:
    // Opens the zip container of `file`; throws WorkbookError naming the
    // file when it is no readable zip.
    explicit ZipPackage(const WorkbookFile& file, std::uint64_t maxPartBytes = kDefaultMaxPartBytes);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Part names are matched without regard to case, and "a/b" also finds
    // an entry stored as "a\b".
    bool has(const std::string& part) const;
    // The name messages start with ("data.xlsx").
    const std::string& display() const { return display_; }
    std::uint64_t maxPartBytes() const { return maxPartBytes_; }

private:
    friend class PartInput;
    void indexNames();
    std::int64_t locate(const std::string& part) const;
    [[noreturn]] void zipFailure(const std::string& part, int code) const;

    ::zip* zip_ = nullptr;
    std::string display_;
    std::uint64_t maxPartBytes_;
    // Entry names folded to lower case -> the first entry of that name. An
    // entry stored with backslashes is also found under its name with
    // slashes, after any entry stored under that name itself. (libzip's own
    // lookup without regard to case walks every entry.)
    std::unordered_map<std::string, std::int64_t> index_;
};

}  // namespace velorin::workbook::package
