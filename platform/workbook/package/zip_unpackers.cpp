#include "platform/workbook/package/zip_unpackers.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/workbook/base/workbook_error.h"

namespace velorin::workbook::package::unpackers {

namespace {

// Bytes of packed (compressed) data asked of the zip at a time.
constexpr std::size_t kPackedChunkBytes = 64 * 1024;
// Ends a part: its CRC and size against what the zip says, as libzip checks them.
void checkEnd(const ZipPackage& pkg, const std::string& part, Fail fail, const zip_stat_t& st, std::uint32_t crc,
              std::uint64_t size) {
    if (crc != st.crc) fail(pkg, part, ZIP_ER_CRC);
    if (size != st.size) fail(pkg, part, ZIP_ER_INCONS);
}

// A larger part, inflated by zlib (or copied, when stored) as it is read.
class Streamed final : public PartInput::Unpacker {
public:
    Streamed(const ZipPackage& pkg, const std::string& part, Fail fail, std::unique_ptr<PackedFile> packed,
             const zip_stat_t& st)
        : pkg_(pkg),
          part_(part),
          fail_(fail),
          packed_(std::move(packed)),
          st_(st),
          stored_(st.comp_method == ZIP_CM_STORE),
          packedBuf_(stored_ ? nullptr : std::make_unique_for_overwrite<char[]>(kPackedChunkBytes)) {
        if (stored_) return;
        if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) fail_(pkg_, part_, ZIP_ER_MEMORY);
        ready_ = true;
    }
    ~Streamed() override {
        if (ready_) inflateEnd(&z_);
    }

    std::size_t unpack(char* dst, std::size_t cap) override {
        if (ended_) return 0;
        const std::size_t n = stored_ ? copy(dst, cap) : inflateInto(dst, cap);
        crc_ = libdeflate_crc32(crc_, dst, n);
        total_ += n;
        const std::uint64_t limit = pkg_.maxPartBytes();
        if (total_ > limit)
            throw WorkbookError(pkg_.display() + ": " + part_ + " unpacks to more than " + sizeText(limit) +
                                ", more than a workbook part may hold (a zip bomb?)");
        if (ended_) checkEnd(pkg_, part_, fail_, st_, crc_, total_);
        return n;
    }

private:
    std::size_t copy(char* dst, std::size_t cap) {
        std::size_t got = 0;
        for (std::size_t n; got < cap && (n = packed_->read(dst + got, cap - got)) > 0;) got += n;
        ended_ = got < cap;
        return got;
    }

    std::size_t inflateInto(char* dst, std::size_t cap) {
        z_.next_out = reinterpret_cast<Bytef*>(dst);
        z_.avail_out = static_cast<uInt>(cap);
        while (z_.avail_out > 0) {
            if (z_.avail_in == 0 && !packedEnded_) {
                const std::size_t n = packed_->read(packedBuf_.get(), kPackedChunkBytes);
                packedEnded_ = n == 0;
                z_.next_in = reinterpret_cast<Bytef*>(packedBuf_.get());
                z_.avail_in = static_cast<uInt>(n);
            }
            const int rc = inflate(&z_, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                ended_ = true;
                break;
            }
            if (rc == Z_MEM_ERROR) fail_(pkg_, part_, ZIP_ER_MEMORY);
            if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT) fail_(pkg_, part_, ZIP_ER_COMPRESSED_DATA);
            if (rc == Z_BUF_ERROR && z_.avail_in == 0 && packedEnded_) {
                ended_ = true;  // the data ends before the stream does: its check says how
                break;
            }
        }
        return cap - z_.avail_out;
    }

    const ZipPackage& pkg_;
    const std::string& part_;
    Fail fail_;
    std::unique_ptr<PackedFile> packed_;
    zip_stat_t st_;
    bool stored_;
    std::unique_ptr<char[]> packedBuf_;
    z_stream z_{};
    bool ready_ = false, packedEnded_ = false, ended_ = false;
    std::uint32_t crc_ = 0;
    std::uint64_t total_ = 0;
};

// Anything else libzip reads (other methods, encryption it reports): its
// own inflating and checking read.
class Library final : public PartInput::Unpacker {
public:
    Library(const ZipPackage& pkg, ::zip* z, std::int64_t index, const std::string& part, Fail fail)
        : pkg_(pkg), part_(part), fail_(fail) {
        file_ = zip_fopen_index(z, static_cast<zip_uint64_t>(index), 0);
        if (file_ == nullptr) fail_(pkg_, part_, zip_error_code_zip(zip_get_error(z)));
    }
    ~Library() override { zip_fclose(file_); }

    std::size_t unpack(char* dst, std::size_t cap) override {
        std::size_t got = 0;
        for (zip_int64_t n; got < cap && (n = zip_fread(file_, dst + got, cap - got)) != 0;
             got += static_cast<std::size_t>(n))
            if (n < 0) fail_(pkg_, part_, zip_error_code_zip(zip_file_get_error(file_)));
        total_ += got;
        const std::uint64_t limit = pkg_.maxPartBytes();
        if (total_ > limit)
            throw WorkbookError(pkg_.display() + ": " + part_ + " unpacks to more than " + sizeText(limit) +
                                ", more than a workbook part may hold (a zip bomb?)");
        return got;
    }

private:
    const ZipPackage& pkg_;
    const std::string& part_;
    Fail fail_;
    ::zip_file* file_ = nullptr;
    std::uint64_t total_ = 0;
};

}  // namespace

void unpackWhole(const ZipPackage& pkg, const std::string& part, Fail fail, PackedFile& packed, const zip_stat_t& st,
                 libdeflate_decompressor* deflater, PageBuffer& packedBuf, std::size_t& packedBytes, char* dst) {
    const auto size = static_cast<std::size_t>(st.size);
    std::size_t got = 0;
    if (st.comp_method == ZIP_CM_STORE) {
        for (std::size_t n; got < size && (n = packed.read(dst + got, size - got)) > 0;) got += n;
        char extra;
        if (got == size && packed.read(&extra, 1) > 0) ++got;
    } else {
        const auto want = static_cast<std::size_t>(st.comp_size);
        if (packedBytes < want) {
            packedBuf = pageBuffer(want);
            packedBytes = want;
        }
        std::size_t in = 0;
        for (std::size_t n; in < want && (n = packed.read(packedBuf.get() + in, want - in)) > 0;) in += n;
        const libdeflate_result r = libdeflate_deflate_decompress(deflater, packedBuf.get(), in, dst, size, &got);
        if (r == LIBDEFLATE_BAD_DATA) fail(pkg, part, ZIP_ER_COMPRESSED_DATA);
        if (r == LIBDEFLATE_INSUFFICIENT_SPACE) fail(pkg, part, ZIP_ER_INCONS);
    }
    checkEnd(pkg, part, fail, st, libdeflate_crc32(0, dst, std::min(got, size)), got);
}

std::unique_ptr<PartInput::Unpacker> streamed(const ZipPackage& pkg, const std::string& part, Fail fail,
                                              std::unique_ptr<PackedFile> packed, const zip_stat_t& st) {
    return std::make_unique<Streamed>(pkg, part, fail, std::move(packed), st);
}

std::unique_ptr<PartInput::Unpacker> library(const ZipPackage& pkg, ::zip* z, std::int64_t index,
                                             const std::string& part, Fail fail) {
    return std::make_unique<Library>(pkg, z, index, part, fail);
}

}  // namespace velorin::workbook::package::unpackers
