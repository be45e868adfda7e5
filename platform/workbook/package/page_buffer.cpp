#include "platform/workbook/package/page_buffer.h"

#include <new>

#include <sys/mman.h>

namespace velorin::workbook {

namespace {

// Room of at least this size gets pages of its own: one huge page.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
constexpr std::size_t kPageBytes = 4096;

}  // namespace

void adviseHugePages([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
    // Linux's own hint; the portable build, and systems without it, skip it.
#if defined(__linux__) && defined(MADV_HUGEPAGE) && !(defined(VELORIN_PORTABLE) && VELORIN_PORTABLE)
    if (bytes >= kHugePageBytes) ::madvise(p, bytes, MADV_HUGEPAGE);
#endif
}

void PageRelease::operator()(char* p) const {
    if (mapped != 0) {
        ::munmap(p, mapped);
        return;
    }
    delete[] p;
}

PageBuffer pageBuffer(std::size_t bytes) {
    if (bytes >= kHugePageBytes) {
        const std::size_t mapped = (bytes + kPageBytes - 1) / kPageBytes * kPageBytes;
        void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        adviseHugePages(p, mapped);
        return PageBuffer(static_cast<char*>(p), PageRelease{mapped});
    }
    return PageBuffer(new char[bytes], PageRelease{});
}

}  // namespace velorin::workbook
