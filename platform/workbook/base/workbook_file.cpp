#include "platform/workbook/base/workbook_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/workbook/base/workbook_error.h"

namespace velorin::workbook {

namespace {

// Reads up to `n` bytes at `offset`, across short reads; the count read, or
// -1 on a read error.
long long readAt(int fd, std::uint64_t offset, void* dst, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, static_cast<char*>(dst) + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

std::string cannotRead(int err) { return std::string("the file cannot be read (") + std::strerror(err) + ")"; }

}  // namespace

std::string displayName(const std::string& path) {
    if (path.empty()) return "(no file name)";
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

WorkbookFile::WorkbookFile(const std::string& path) : path_(path), name_(displayName(path)) {
    if (path.empty()) fail("the path is empty");
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) fail("the file does not exist");
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) fail("this is a folder, not a workbook file");
        fail(cannotRead(err));
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail(cannotRead(errno));
    if (S_ISDIR(st.st_mode)) fail("this is a folder, not a workbook file");
    size_ = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // A head that cannot be read counts as none, as an empty file.
    const long long got = readAt(fd_, 0, head_.data(), head_.size());
    headSize_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (headSize_ == 0) fail("the file is empty, not a workbook");
}

WorkbookFile::~WorkbookFile() {
    if (fd_ >= 0) ::close(fd_);
}

int WorkbookFile::duplicateDescriptor() const { return ::fcntl(fd_, F_DUPFD_CLOEXEC, 0); }

std::FILE* WorkbookFile::openStream() const {
    const int fd = duplicateDescriptor();
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return f;
}

bool WorkbookFile::readAll(std::vector<std::uint8_t>& out) const {
    out.resize(static_cast<std::size_t>(size_));
    return readAt(fd_, 0, out.data(), out.size()) == static_cast<long long>(out.size());
}

void WorkbookFile::fail(std::string_view why) const { throw WorkbookError(name_ + ": " + std::string(why)); }

}  // namespace velorin::workbook
