#include "platform/files/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#ifndef VELORIN_PORTABLE
#define VELORIN_PORTABLE 0
#endif
#if !VELORIN_PORTABLE
#include <sys/random.h>
#endif

namespace velorin::files {

namespace {

// Links followed from the target before giving up, as the system does.
constexpr int kMaxLinks = 40;
// Names drawn before giving up when each one is taken: with 64 random bits a
// second draw already finds a free one unless someone plants them.
constexpr int kMaxDraws = 100;
// The longest part of the target's name kept in the temporary name, in bytes;
// with the dot, the random part and ".part" it stays under the usual 255.
constexpr std::size_t kMaxKeptName = 200;

std::string causeOf(int error) { return std::strerror(error); }

std::uint64_t systemBits() {
    std::uint64_t bits = 0;
#if !VELORIN_PORTABLE
    if (getrandom(&bits, sizeof bits, 0) == static_cast<ssize_t>(sizeof bits)) return bits;
#endif
    std::random_device device;
    bits = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    return bits;
}

NameSource gNameSource = nullptr;

std::uint64_t drawBits() { return gNameSource ? gNameSource() : systemBits(); }

// "dir/" for "dir/name", "/" for "/name", "" for "name".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Flushes what the system holds of the file to the disk.
int flushToDisk(int fd) {
#if !VELORIN_PORTABLE
    return fdatasync(fd);
#else
    return fsync(fd);
#endif
}

}  // namespace

NameSource setNameSource(NameSource source) { return std::exchange(gNameSource, source); }

std::string temporaryNameFor(const std::string& destination, std::uint64_t bits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string name = nameOf(destination).substr(0, kMaxKeptName);
    std::string random(16, '0');
    for (char& c : random) {
        c = kDigits[bits & 15];
        bits >>= 4;
    }
    return folderOf(destination) + "." + name + "." + random + ".part";
}

std::string resolveTarget(const std::string& target, std::string& cause) {
    cause.clear();
    std::string path = target;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;  // a new file, or not a link
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
        for (;;) {
            const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
            if (n < 0) {
                cause = causeOf(errno);
                return {};
            }
            if (static_cast<std::size_t>(n) < link.size()) {
                link.resize(static_cast<std::size_t>(n));
                break;
            }
            link.resize(link.size() * 2);  // the link grew since lstat
        }
        path = (!link.empty() && link[0] == '/') ? link : folderOf(path) + link;
    }
    cause = causeOf(ELOOP);
    return {};
}

SaveFile::SaveFile(SaveFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      destination_(std::move(other.destination_)),
      temporary_(std::move(other.temporary_)),
      cause_(std::move(other.cause_)) {}

SaveFile& SaveFile::operator=(SaveFile&& other) noexcept {
    if (this != &other) {
        cancel();
        fd_ = std::exchange(other.fd_, -1);
        destination_ = std::move(other.destination_);
        temporary_ = std::move(other.temporary_);
        cause_ = std::move(other.cause_);
    }
    return *this;
}

SaveFile::~SaveFile() { cancel(); }

std::string SaveFile::open(const std::string& target) {
    cancel();
    cause_.clear();
    if (target.empty() || nameOf(target).empty()) return causeOf(target.empty() ? ENOENT : EISDIR);
    std::string cause;
    destination_ = resolveTarget(target, cause);
    if (!cause.empty()) return cause;
    // A file replaced keeps its permission bits; a new one gets the usual ones.
    struct stat existing{};
    const bool exists = ::stat(destination_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return causeOf(EISDIR);
    for (int draw = 0; draw < kMaxDraws; ++draw) {
        const std::string name = temporaryNameFor(destination_, drawBits());
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST || errno == EINTR) continue;  // taken (a file, a link): draw another
            return causeOf(errno);
        }
        fd_ = fd;
        temporary_ = name;
        if (exists) (void)::fchmod(fd_, existing.st_mode & 07777);
        return {};
    }
    return "no free temporary name in the file's folder";
}

std::string SaveFile::write(std::string_view bytes) {
    if (fd_ < 0 && cause_.empty()) cause_ = causeOf(EBADF);
    while (cause_.empty() && !bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            cause_ = causeOf(n < 0 ? errno : ENOSPC);
        }
    }
    return cause_;
}

std::string SaveFile::commit() {
    if (fd_ < 0 && cause_.empty()) cause_ = causeOf(EBADF);
    if (cause_.empty() && flushToDisk(fd_) != 0) cause_ = causeOf(errno);
    if (fd_ >= 0) {
        if (::close(std::exchange(fd_, -1)) != 0 && cause_.empty()) cause_ = causeOf(errno);
    }
    if (cause_.empty() && ::rename(temporary_.c_str(), destination_.c_str()) != 0) cause_ = causeOf(errno);
    if (!cause_.empty()) {
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
        temporary_.clear();
        return cause_;
    }
    temporary_.clear();
    return {};
}

void SaveFile::cancel() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

std::string saveBytes(const std::string& target, std::string_view bytes) {
    SaveFile file;
    std::string cause = file.open(target);
    if (cause.empty()) cause = file.write(bytes);
    if (cause.empty()) cause = file.commit();
    return cause;
}

}  // namespace velorin::files
