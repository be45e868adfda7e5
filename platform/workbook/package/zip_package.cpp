#include "platform/workbook/package/zip_package.h"

#include <libdeflate.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/workbook/base/workbook_error.h"
#include "platform/workbook/base/workbook_file.h"
#include "platform/workbook/package/zip_unpackers.h"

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

ZipPackage::ZipPackage(const WorkbookFile& file, std::uint64_t maxPartBytes, std::uint64_t maxWholePartBytes)
    : display_(file.name()), maxPartBytes_(maxPartBytes), maxWholePartBytes_(maxWholePartBytes) {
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

namespace {

// Room the window keeps beyond kWindowBytes at first, for what is left of a
// token when more is unpacked, so that the window is seldom made larger.
constexpr std::size_t kWindowSlackBytes = 64 * 1024;

bool hasAll(const zip_stat_t& st, zip_uint64_t fields) { return (st.valid & fields) == fields; }

// The most packed bytes a deflate stream of `size` bytes takes, with room
// to spare: stored blocks add 5 bytes per 65,535.
std::uint64_t packedBound(std::uint64_t size) { return size + size / 1024 + 1024; }

}  // namespace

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
    const unpackers::Fail fail = [](const ZipPackage& p, const std::string& name, int code) {
        p.zipFailure(name, code);
    };
    zip_stat_t st;
    zip_stat_init(&st);
    const bool known = zip_stat_index(pkg.zip_, static_cast<zip_uint64_t>(index), 0, &st) == 0 &&
                       hasAll(st, ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                                      ZIP_STAT_ENCRYPTION_METHOD);
    // The one place where the way is chosen.
    const bool ours = known && st.encryption_method == ZIP_EM_NONE &&
                      (st.comp_method == ZIP_CM_DEFLATE || st.comp_method == ZIP_CM_STORE);
    if (!ours) {
        unpacker_ = unpackers::library(pkg, pkg.zip_, index, part_, fail);
        return;
    }
    auto packed = std::make_unique<unpackers::PackedFile>(pkg, pkg.zip_, index, part_, fail);
    if (st.size <= pkg.maxWholePartBytes() && st.size <= pkg.maxPartBytes() && st.comp_size <= packedBound(st.size)) {
        if (pkg.deflater_ == nullptr && (pkg.deflater_ = libdeflate_alloc_decompressor()) == nullptr)
            pkg.zipFailure(part_, ZIP_ER_MEMORY);
        reserve(static_cast<std::size_t>(st.size));
        unpackers::unpackWhole(pkg, part_, fail, *packed, st, pkg.deflater_, packed_, packedCapacity_, window_);
        len_ = static_cast<std::size_t>(st.size);
        window_[len_] = '\0';
        end_ = true;
        return;
    }
    unpacker_ = unpackers::streamed(pkg, part_, fail, std::move(packed), st);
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
    PageBuffer bigger = pageBuffer(bytes + 1);
    if (len_ > pos_) std::memcpy(bigger.get(), window_ + pos_, len_ - pos_);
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
