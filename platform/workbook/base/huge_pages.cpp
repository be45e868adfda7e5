#include "platform/workbook/base/huge_pages.h"

#include <atomic>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velorin::workbook {

void* mapHugeAligned([[maybe_unused]] std::size_t bytes) {
#if defined(__linux__)
    const std::size_t want = hugeRounded(bytes);
    if (want < bytes) return nullptr;
    // One huge page more than wanted, then the ends cut off to its boundary.
    void* p = ::mmap(nullptr, want + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t start = (at + kHugePageBytes - 1) & ~(std::uintptr_t{kHugePageBytes} - 1);
    if (start != at) ::munmap(p, start - at);
    const std::uintptr_t end = at + want + kHugePageBytes;
    if (end != start + want) ::munmap(reinterpret_cast<void*>(start + want), end - (start + want));
    return reinterpret_cast<void*>(start);
#else
    return nullptr;
#endif
}

void adviseHugePages([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE) && !(defined(VELORIN_PORTABLE) && VELORIN_PORTABLE)
    if (bytes >= kHugePageBytes) ::madvise(p, bytes, MADV_HUGEPAGE);
#endif
}

namespace {
std::atomic<std::size_t> earlyHugePages{0};
}  // namespace

bool takeEarlyHugePage() {
    std::size_t taken = earlyHugePages.load(std::memory_order_relaxed);
    while (taken < kEarlyHugePagesBudget)
        if (earlyHugePages.compare_exchange_weak(taken, taken + 1, std::memory_order_relaxed)) return true;
    return false;
}

void giveBackEarlyHugePage() { earlyHugePages.fetch_sub(1, std::memory_order_relaxed); }

void collapseIntoHugePage([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && !(defined(VELORIN_PORTABLE) && VELORIN_PORTABLE)
    constexpr int kCollapse = 25;  // MADV_COLLAPSE, which the C library's headers may not name yet
    ::madvise(p, bytes, kCollapse);
#endif
}

}  // namespace velorin::workbook
