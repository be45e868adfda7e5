// The ways a part of a zip package is unpacked, behind PartInput: whole by
// libdeflate, streamed window by window through ISA-L (zlib in a build
// without it), or by libzip itself for anything else. PartInput's constructor chooses.
#pragma once

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/workbook/package/zip_package.h"

namespace velorin::workbook::package {

// How a part's bytes are unpacked. unpack() writes the next bytes into
// `dst`, at most `cap` and at least one but at the end of the part, where it
// returns 0 once the part's check has passed. Throws WorkbookError.
class PartInput::Unpacker {
public:
    virtual ~Unpacker() = default;
    virtual std::size_t unpack(char* dst, std::size_t cap) = 0;
};

namespace unpackers {

// Throws the WorkbookError for a libzip error code on a part.
using Fail = void (*)(const ZipPackage&, const std::string&, int);

// The part's data as the zip stores it (packed), read through libzip, which
// finds it and checks the container, but neither inflates nor checks it.
class PackedFile {
public:
    PackedFile(const ZipPackage& pkg, ::zip* z, std::int64_t index, const std::string& part, Fail fail)
        : pkg_(pkg), part_(part), fail_(fail) {
        file_ = zip_fopen_index(z, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED);
        if (file_ == nullptr) fail_(pkg_, part_, zip_error_code_zip(zip_get_error(z)));
    }
    ~PackedFile() { zip_fclose(file_); }
    PackedFile(const PackedFile&) = delete;
    PackedFile& operator=(const PackedFile&) = delete;

    // Reads up to `cap` bytes; 0 at the end of the data.
    std::size_t read(char* dst, std::size_t cap) {
        const zip_int64_t n = zip_fread(file_, dst, cap);
        if (n < 0) fail_(pkg_, part_, zip_error_code_zip(zip_file_get_error(file_)));
        return static_cast<std::size_t>(n);
    }

private:
    const ZipPackage& pkg_;
    const std::string& part_;
    Fail fail_;
    ::zip_file* file_ = nullptr;
};

// A part small enough to be held whole: read packed, inflated by libdeflate
// (or copied, when stored) into `dst` (st.size bytes) in one call, and
// checked before any byte is used. `packedBuf` is room for the packed bytes.
void unpackWhole(const ZipPackage& pkg, const std::string& part, Fail fail, PackedFile& packed, const zip_stat_t& st,
                 libdeflate_decompressor* deflater, PageBuffer& packedBuf, std::size_t& packedBytes, char* dst);

// A larger part, inflated by ISA-L or zlib (or copied, when stored) as it is read,
// its CRC and size checked at its end.
std::unique_ptr<PartInput::Unpacker> streamed(const ZipPackage& pkg, const std::string& part, Fail fail,
                                              std::unique_ptr<PackedFile> packed, const zip_stat_t& st);

// The part read by libzip, which inflates and checks it.
std::unique_ptr<PartInput::Unpacker> library(const ZipPackage& pkg, ::zip* z, std::int64_t index,
                                             const std::string& part, Fail fail);

}  // namespace unpackers

}  // namespace velorin::workbook::package
