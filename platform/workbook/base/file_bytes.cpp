#include "platform/workbook/base/file_bytes.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/workbook/base/workbook_file.h"

namespace velorin::workbook {

FileBytes::FileBytes(const WorkbookFile& file) : file_(file), fd_(file.duplicateDescriptor()) {
    if (fd_ < 0) file.fail("the file cannot be read");
}

FileBytes::~FileBytes() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t FileBytes::readAt(std::uint64_t offset, char* dst, std::size_t n) const {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd_, dst + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) file_.fail(std::string("the file cannot be read (") + std::strerror(errno) + ")");
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::string FileBytes::head(std::size_t n) const {
    std::string s(n, '\0');
    s.resize(readAt(0, s.data(), n));
    return s;
}

}  // namespace velorin::workbook
