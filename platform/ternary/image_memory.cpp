#include "platform/ternary/image_memory.h"

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velorin::ternary {

namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// Images from this size on get pages of their own: a huge page then costs
// little more room than the image itself.
constexpr std::size_t kOwnPagesFromBytes = std::size_t{1} << 20;

#if defined(__linux__)
struct Mapping {
    void* start;
    std::size_t bytes;
};

void unmap(void* info) {
    const auto* m = static_cast<Mapping*>(info);
    ::munmap(m->start, m->bytes);
    delete m;
}
#endif

}  // namespace

QImage imageInOwnPages(QSize size, QImage::Format format) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const QImage probe(1, 1, format);
    const int depth = probe.depth();
    if (size.isValid() && !size.isEmpty() && depth >= 8) {
        const auto bytesPerLine = (static_cast<std::size_t>(size.width()) * depth + 31) / 32 * 4;
        const std::size_t bytes = bytesPerLine * static_cast<std::size_t>(size.height());
        if (bytes >= kOwnPagesFromBytes && bytesPerLine <= 0x7fffffffu) {
            // Map a huge page more than needed, keep the aligned part.
            const std::size_t mapped = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
            void* raw = ::mmap(nullptr, mapped + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                               -1, 0);
            if (raw != MAP_FAILED) {
                const auto at = reinterpret_cast<std::uintptr_t>(raw);
                const std::uintptr_t start = (at + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
                if (start > at) ::munmap(raw, start - at);
                const std::uintptr_t end = at + mapped + kHugePageBytes;
                if (end > start + mapped) ::munmap(reinterpret_cast<void*>(start + mapped), end - (start + mapped));
                auto* pixels = reinterpret_cast<uchar*>(start);
#if defined(__linux__) && !(defined(VELORIN_PORTABLE) && VELORIN_PORTABLE)
                ::madvise(pixels, mapped, MADV_HUGEPAGE);
#endif
                auto* mapping = new Mapping{pixels, mapped};
                QImage image(pixels, size.width(), size.height(), static_cast<qsizetype>(bytesPerLine), format, unmap,
                             mapping);
                if (!image.isNull()) return image;
                unmap(mapping);
            }
        }
    }
#endif
    return QImage(size, format);
}

}  // namespace velorin::ternary
