// Room for bytes written once and read once, such as a part inflated whole.
// Large room is pages of its own, laid out on huge page boundaries, which the
// kernel is asked to back with huge pages: filling 18 MB then costs nine page
// faults instead of 4,600, and in a fresh process those faults are most of
// what touching the room costs.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/workbook/base/huge_pages.h"

namespace velorin::workbook {

// Gives back room made by pageBuffer(): `mapped` is the size of its own
// pages, or 0 when it came from the heap.
struct PageRelease {
    std::size_t mapped = 0;
    void operator()(char* p) const;
};

using PageBuffer = std::unique_ptr<char[], PageRelease>;

// Room for `bytes` bytes, not cleared. Throws std::bad_alloc.
PageBuffer pageBuffer(std::size_t bytes);

}  // namespace velorin::workbook
