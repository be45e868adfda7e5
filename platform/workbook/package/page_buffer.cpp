/*
 * Serves requests of kHugePageBytes or more with a mapping and smaller ones from the heap;
 * PageRelease carries the mapped size, which tells it how to free the room.
 */
#include "platform/workbook/package/page_buffer.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velorin::workbook {

void PageRelease::operator()(char* p) const {
#if defined(__linux__)
    if (mapped != 0) {
        ::munmap(p, mapped);
        return;
    }
#endif
    delete[] p;
}

PageBuffer pageBuffer(std::size_t bytes) {
    // Room of at least one huge page gets pages of its own.
    if (bytes >= kHugePageBytes) {
        if (void* p = mapHugeAligned(bytes)) {
            adviseHugePages(p, hugeRounded(bytes));
            return PageBuffer(static_cast<char*>(p), PageRelease{hugeRounded(bytes)});
        }
#if defined(__linux__)
        // On Linux a failed mapping does not fall back to the heap.
        throw std::bad_alloc();
#endif
    }
    return PageBuffer(new char[bytes], PageRelease{});
}

}  // namespace velorin::workbook
