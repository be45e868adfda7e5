// A zip container opened from a workbook file (libzip) and its parts
// (entries), streamed in chunks under a cap on their unpacked size. The
// .xlsx reader reads its package through it; any zip-based format can.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/workbook/package/page_buffer.h"

struct zip;
struct zip_file;
struct libdeflate_decompressor;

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

// The unpacked bytes of one part, under the package's cap on its size, and
// checked against the zip's CRC once all of them have been unpacked. They
// are read in place (held, take, more) or copied out in chunks (read).
class PartInput {
public:
    // The most bytes read() copies out at a time.
    static constexpr std::size_t kChunkBytes = 128 * 1024;
    // Bytes a streamed part unpacks at a time: small enough to stay in the
    // processor's cache while it is read, large enough that moving what is
    // left of a token to the front of the window costs next to nothing.
    static constexpr std::size_t kWindowBytes = 256 * 1024;

    // Opens the part, which must be in the package (ZipPackage::has).
    // Throws WorkbookError on a damaged zip.
    PartInput(const ZipPackage& pkg, const std::string& part);
    ~PartInput();
    PartInput(const PartInput&) = delete;
    PartInput& operator=(const PartInput&) = delete;

    // Copies the next bytes (at most kChunkBytes) into `dst`; 0 at the end of
    // the part. Throws WorkbookError on a damaged zip or past the size cap.
    std::size_t read(char* dst);

    // The bytes unpacked and not yet taken. A '\0' follows them in memory
    // (not a byte of the part), so that a scan stops there.
    std::string_view held() const { return {window_ + pos_, len_ - pos_}; }
    // Takes the first `n` bytes held.
    void take(std::size_t n) { pos_ += n; }
    // Unpacks more of the part after the bytes held, which may move (views
    // into them are then stale); false at the end of the part. Throws as read().
    bool more();
    // Unpacks the rest of the part, so that the zip's check of it runs.
    void drain();
    // The offset in the part of the first byte held.
    std::uint64_t offset() const { return base_ + pos_; }
    const std::string& part() const { return part_; }

    // How the part is unpacked: one of three ways, chosen when it is opened.
    class Unpacker;

private:
    void reserve(std::size_t bytes);

    const ZipPackage& pkg_;
    const std::string& part_;
    std::unique_ptr<Unpacker> unpacker_;
    // The window on the part: bytes [pos_, len_) are held, then a '\0'. It is
    // the package's spare buffer while the part is open.
    PageBuffer buffer_;
    std::size_t capacity_ = 0;
    char* window_ = nullptr;
    std::size_t pos_ = 0, len_ = 0;
    std::uint64_t base_ = 0;  // the part's offset of window_[0]
    bool end_ = false;
    // The packed bytes read ahead of inflating (the package's spare too).
    PageBuffer packed_;
    std::size_t packedCapacity_ = 0;
};

// Parts that unpack to at most this many bytes, one window of PartInput, are
// unpacked whole, in one call of libdeflate; larger ones stream through
// ISA-L's inflater in that window, so that memory stays bounded. ISA-L
// inflates sheet XML about 2.7 times as fast as zlib, and streamed it reads a
// sheet of 19 MB in 0.9 of the time libdeflate takes holding it whole, with
// none of the fresh memory that holding costs.
inline constexpr std::uint64_t kMaxWholePartBytes = PartInput::kWindowBytes;

class ZipPackage {
public:
    // Opens the zip container of `file`; throws WorkbookError naming the
    // file when it is no readable zip.
    // `maxWholePartBytes`: see kMaxWholePartBytes (tests choose either way).
    explicit ZipPackage(const WorkbookFile& file, std::uint64_t maxPartBytes = kDefaultMaxPartBytes,
                        std::uint64_t maxWholePartBytes = kMaxWholePartBytes);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Part names are matched without regard to case, and "a/b" also finds
    // an entry stored as "a\b".
    bool has(const std::string& part) const;
    // The name messages start with ("data.xlsx").
    const std::string& display() const { return display_; }
    std::uint64_t maxPartBytes() const { return maxPartBytes_; }
    std::uint64_t maxWholePartBytes() const { return maxWholePartBytes_; }

private:
    friend class PartInput;
    void indexNames();
    std::int64_t locate(const std::string& part) const;
    [[noreturn]] void zipFailure(const std::string& part, int code) const;

    ::zip* zip_ = nullptr;
    std::string display_;
    std::uint64_t maxPartBytes_;
    std::uint64_t maxWholePartBytes_;
    // Entry names folded to lower case -> the first entry of that name. An
    // entry stored with backslashes is also found under its name with
    // slashes, after any entry stored under that name itself. (libzip's own
    // lookup without regard to case walks every entry.)
    std::unordered_map<std::string, std::int64_t> index_;
    // Buffers of parts read before, taken again by the next part (one part
    // is open at a time; a second one open at once makes its own).
    mutable PageBuffer spareWindow_;
    mutable std::size_t spareWindowBytes_ = 0;
    mutable PageBuffer sparePacked_;
    mutable std::size_t sparePackedBytes_ = 0;
    mutable struct ::libdeflate_decompressor* deflater_ = nullptr;
};

}  // namespace velorin::workbook::package
