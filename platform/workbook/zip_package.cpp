#include "platform/workbook/zip_package.h"

#include <unistd.h>
#include <zip.h>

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

PartInput::PartInput(const ZipPackage& pkg, const std::string& part) : pkg_(pkg), part_(part) {
    const std::int64_t index = pkg.locate(part);
    if (index < 0) return;
    file_ = zip_fopen_index(pkg.zip_, static_cast<zip_uint64_t>(index), 0);
    if (file_ == nullptr) pkg.zipFailure(part, zip_error_code_zip(zip_get_error(pkg.zip_)));
}

PartInput::~PartInput() {
    if (file_) zip_fclose(file_);
}

std::size_t PartInput::read(char* dst) {
    const zip_int64_t n = zip_fread(file_, dst, kChunkBytes);
    if (n < 0) pkg_.zipFailure(part_, zip_error_code_zip(zip_file_get_error(file_)));
    total_ += static_cast<std::uint64_t>(n);
    const std::uint64_t cap = pkg_.maxPartBytes();
    if (total_ > cap)
        throw WorkbookError(pkg_.display() + ": " + part_ + " unpacks to more than " + sizeText(cap) +
                            ", more than a workbook part may hold (a zip bomb?)");
    return static_cast<std::size_t>(n);
}

}  // namespace velorin::workbook::package
