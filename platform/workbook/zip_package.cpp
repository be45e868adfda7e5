#include "platform/workbook/zip_package.h"

#include <libdeflate.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/workbook/workbook_error.h"
#include "platform/workbook/workbook_file.h"

namespace velorin::workbook::package {

namespace {

// ASCII letters folded to lower case, as libzip compares names without
// regard to case.
std::string folded(std::string name) {
    for (char& ch : name)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return name;
}

std::string zipErrorText(int code) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    std::string why = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return why;
}

}  // namespace

bool looksLikeZip(std::span<const std::uint8_t> head) {
    if (head.size() < 4 || head[0] != 'P' || head[1] != 'K') return false;
    return (head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6) || (head[2] == 7 && head[3] == 8);
}

ZipPackage::ZipPackage(const WorkbookFile& file, std::uint64_t maxPartBytes)
    : display_(file.name()), maxPartBytes_(maxPartBytes) {
    // libzip takes over a descriptor of its own, closed with the archive; on
    // failure it leaves the descriptor to us.
    const int fd = file.duplicateDescriptor();
    if (fd < 0) throw WorkbookError(display_ + ": the file cannot be read");
    int err = 0;
    zip_ = zip_fdopen(fd, 0, &err);
    if (zip_ != nullptr) {
        try {
            indexNames();
        } catch (...) {
            zip_discard(zip_);  // the destructor does not run for a constructor that throws
            throw;
        }
        return;
    }
    ::close(fd);
    switch (err) {
    case ZIP_ER_OPEN:
    case ZIP_ER_READ: throw WorkbookError(display_ + ": the file cannot be read");
    case ZIP_ER_MEMORY: throw WorkbookError(display_ + ": not enough memory to open the zip package");
    default: throw WorkbookError(display_ + ": the zip package is damaged (" + zipErrorText(err) + ")");
    }
}

ZipPackage::~ZipPackage() {
    if (zip_) zip_discard(zip_);
    libdeflate_free_decompressor(deflater_);
}

void ZipPackage::indexNames() {
    const zip_int64_t entries = zip_get_num_entries(zip_, 0);
    std::vector<std::pair<std::string, std::int64_t>> backslashed;
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* name = zip_get_name(zip_, static_cast<zip_uint64_t>(i), 0);
        if (!name) continue;
        std::string key = folded(name);
        if (key.find('\\') != std::string::npos) {
            std::string slashed = key;
            for (char& ch : slashed)
                if (ch == '\\') ch = '/';
            backslashed.emplace_back(std::move(slashed), i);
        }
        index_.emplace(std::move(key), i);  // the first of two equal names stands
    }
    for (auto& [key, i] : backslashed) index_.emplace(std::move(key), i);
}

std::int64_t ZipPackage::locate(const std::string& part) const {
    const auto it = index_.find(folded(part));
    return it == index_.end() ? -1 : it->second;
}

bool ZipPackage::has(const std::string& part) const { return locate(part) >= 0; }

void ZipPackage::zipFailure(const std::string& part, int code) const {
    switch (code) {
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP: throw WorkbookError(display_ + ": the workbook is encrypted");
    case ZIP_ER_COMPNOTSUPP:
        throw WorkbookError(display_ + ": " + part + " is compressed by a method that is not supported");
    case ZIP_ER_MEMORY: throw WorkbookError(display_ + ": not enough memory to unpack " + part);
    default: throw WorkbookError(display_ + ": the zip package is damaged (" + part + ": " + zipErrorText(code) + ")");
    }
}

// How a part's bytes are unpacked. unpack() writes the next bytes into
// `dst` (at most `cap`, and fewer only at the end), 0 at the end of the part
// once its check has passed.
class PartInput::Unpacker {
public:
    virtual ~Unpacker() = default;
    virtual std::size_t unpack(char* dst, std::size_t cap) = 0;
};

namespace {

// Bytes of packed (compressed) data asked of the zip at a time.
constexpr std::size_t kPackedChunkBytes = 64 * 1024;
// Room the window keeps beyond kWindowBytes at first, for what is left of a
// token when more is unpacked, so that the window is seldom made larger.
constexpr std::size_t kWindowSlackBytes = 64 * 1024;

bool hasAll(const zip_stat_t& st, zip_uint64_t fields) { return (st.valid & fields) == fields; }

// The most packed bytes a deflate stream of `size` bytes takes, with room
// to spare: stored blocks add 5 bytes per 65,535.
std::uint64_t packedBound(std::uint64_t size) { return size + size / 1024 + 1024; }

// The part's data as the zip stores it (packed), read through libzip, which
// finds it and checks the container, but neither inflates nor checks it.
class PackedFile {
public:
    PackedFile(const ZipPackage& pkg, ::zip* z, std::int64_t index, const std::string& part,
               void (*fail)(const ZipPackage&, const std::string&, int))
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
    void (*fail_)(const ZipPackage&, const std::string&, int);
    ::zip_file* file_ = nullptr;
};

}  // namespace

// The ways of unpacking, chosen in PartInput's constructor.
namespace unpackers {

using Fail = void (*)(const ZipPackage&, const std::string&, int);

// Ends a part: its CRC and size against what the zip says, as libzip checks them.
void checkEnd(const ZipPackage& pkg, const std::string& part, Fail fail, const zip_stat_t& st, std::uint32_t crc,
              std::uint64_t size) {
    if (crc != st.crc) fail(pkg, part, ZIP_ER_CRC);
    if (size != st.size) fail(pkg, part, ZIP_ER_INCONS);
}

// A part small enough to be held whole: read packed, inflated by libdeflate
// (or copied, when stored) in one call, and checked before any byte is used.
void unpackWhole(const ZipPackage& pkg, const std::string& part, Fail fail, PackedFile& packed, const zip_stat_t& st,
                 libdeflate_decompressor* deflater, std::unique_ptr<char[]>& packedBuf, std::size_t& packedBytes,
                 char* dst) {
    const auto size = static_cast<std::size_t>(st.size);
    std::size_t got = 0;
    if (st.comp_method == ZIP_CM_STORE) {
        for (std::size_t n; got < size && (n = packed.read(dst + got, size - got)) > 0;) got += n;
        char extra;
        if (got == size && packed.read(&extra, 1) > 0) ++got;
    } else {
        const auto want = static_cast<std::size_t>(st.comp_size);
        if (packedBytes < want) {
            packedBuf = std::make_unique_for_overwrite<char[]>(want);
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

// A larger part, inflated by zlib (or copied, when stored) as it is read.
class Streamed final : public PartInput::Unpacker {
public:
    Streamed(const ZipPackage& pkg, const std::string& part, Fail fail, std::unique_ptr<PackedFile> packed,
             const zip_stat_t& st, std::unique_ptr<char[]>& packedBuf, std::size_t& packedBytes)
        : pkg_(pkg),
          part_(part),
          fail_(fail),
          packed_(std::move(packed)),
          st_(st),
          stored_(st.comp_method == ZIP_CM_STORE),
          packedBuf_(packedBuf) {
        if (stored_) return;
        if (packedBytes < kPackedChunkBytes) {
            packedBuf_ = std::make_unique_for_overwrite<char[]>(kPackedChunkBytes);
            packedBytes = kPackedChunkBytes;
        }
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
    std::unique_ptr<char[]>& packedBuf_;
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

}  // namespace unpackers

PartInput::PartInput(const ZipPackage& pkg, const std::string& part) : pkg_(pkg), part_(part) {
    buffer_ = std::move(pkg.spareWindow_);
    capacity_ = std::exchange(pkg.spareWindowBytes_, 0);
    window_ = buffer_.get();
    packed_ = std::move(pkg.sparePacked_);
    packedCapacity_ = std::exchange(pkg.sparePackedBytes_, 0);
    const std::int64_t index = pkg.locate(part);
    if (index < 0) {
        reserve(0);
        end_ = true;
        return;
    }
    const auto fail = [](const ZipPackage& p, const std::string& name, int code) { p.zipFailure(name, code); };
    zip_stat_t st;
    zip_stat_init(&st);
    const bool known = zip_stat_index(pkg.zip_, static_cast<zip_uint64_t>(index), 0, &st) == 0 &&
                       hasAll(st, ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                                      ZIP_STAT_ENCRYPTION_METHOD);
    // The one place where the way is chosen.
    const bool ours = known && st.encryption_method == ZIP_EM_NONE &&
                      (st.comp_method == ZIP_CM_DEFLATE || st.comp_method == ZIP_CM_STORE);
    if (!ours) {
        unpacker_ = std::make_unique<unpackers::Library>(pkg, pkg.zip_, index, part_, fail);
        return;
    }
    auto packed = std::make_unique<PackedFile>(pkg, pkg.zip_, index, part_, fail);
    if (st.size <= kMaxWholePartBytes && st.size <= pkg.maxPartBytes() && st.comp_size <= packedBound(st.size)) {
        if (pkg.deflater_ == nullptr && (pkg.deflater_ = libdeflate_alloc_decompressor()) == nullptr)
            pkg.zipFailure(part_, ZIP_ER_MEMORY);
        reserve(static_cast<std::size_t>(st.size));
        unpackers::unpackWhole(pkg, part_, fail, *packed, st, pkg.deflater_, packed_, packedCapacity_, window_);
        len_ = static_cast<std::size_t>(st.size);
        window_[len_] = '\0';
        end_ = true;
        return;
    }
    unpacker_ =
        std::make_unique<unpackers::Streamed>(pkg, part_, fail, std::move(packed), st, packed_, packedCapacity_);
}

PartInput::~PartInput() {
    unpacker_.reset();
    if (capacity_ > pkg_.spareWindowBytes_) {
        pkg_.spareWindow_ = std::move(buffer_);
        pkg_.spareWindowBytes_ = capacity_;
    }
    if (packedCapacity_ > pkg_.sparePackedBytes_) {
        pkg_.sparePacked_ = std::move(packed_);
        pkg_.sparePackedBytes_ = packedCapacity_;
    }
}

void PartInput::reserve(std::size_t bytes) {
    if (bytes + 1 <= capacity_) {
        window_[len_] = '\0';
        return;
    }
    auto bigger = std::make_unique_for_overwrite<char[]>(bytes + 1);
    std::memcpy(bigger.get(), window_ + pos_, len_ - pos_);
    base_ += pos_;
    len_ -= pos_;
    pos_ = 0;
    buffer_ = std::move(bigger);
    capacity_ = bytes + 1;
    window_ = buffer_.get();
    window_[len_] = '\0';
}

bool PartInput::more() {
    if (end_) return false;
    // What is held moves to the front; the next bytes come after it.
    const std::size_t held = len_ - pos_;
    if (pos_ > 0) {
        std::memmove(window_, window_ + pos_, held);
        base_ += pos_;
        pos_ = 0;
        len_ = held;
    }
    if (capacity_ < held + kWindowBytes + 1) reserve(held + kWindowBytes + kWindowSlackBytes);
    const std::size_t n = unpacker_->unpack(window_ + len_, kWindowBytes);
    len_ += n;
    window_[len_] = '\0';
    if (n == 0) end_ = true;
    return n > 0;
}

std::size_t PartInput::read(char* dst) {
    if (pos_ == len_ && !more()) return 0;
    const std::size_t n = std::min(len_ - pos_, kChunkBytes);
    std::memcpy(dst, window_ + pos_, n);
    pos_ += n;
    return n;
}

void PartInput::drain() {
    pos_ = len_;
    while (more()) pos_ = len_;
}

}  // namespace velorin::workbook::package
