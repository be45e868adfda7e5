// Fresh pages for large room, laid out on huge page boundaries, so that the
// kernel can back them with huge pages (2 MiB, one fault each instead of 512)
// where it is asked to: where every page touched for the first time costs a
// fault, most of all under a hypervisor, that is most of what filling large
// room costs.
#pragma once

#include <cstddef>

namespace velorin::workbook {

// The size of a huge page.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// `bytes` rounded up to whole huge pages: the size of room mapHugeAligned() makes.
inline std::size_t hugeRounded(std::size_t bytes) {
    return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

// hugeRounded(bytes) bytes of fresh pages, zeroed when touched, starting on a
// huge page boundary (give them back with munmap); null when there is no
// room, or on a system without such pages of its own.
void* mapHugeAligned(std::size_t bytes);

// Asks the kernel to back [p, p + bytes) with huge pages where it can; a
// hint only, ignored where the kernel has none.
void adviseHugePages(void* p, std::size_t bytes);

// Huge pages granted ahead of need: an array that has shown it fills densely
// takes its huge page early (growing_array.h), from this budget of the
// process's, so that no file of many short columns can make every one of
// them hold a huge page: at most 16 MiB beyond their values. Eight is also
// as many columns on huge page boundaries as a row's cells can be written
// into without their stores contending for the same cache sets (a table of
// 200 such columns read a tenth slower with 32). takeEarlyHugePage() is true
// when one is granted; giveBackEarlyHugePage() returns it when its array lets
// go of its room.
inline constexpr std::size_t kEarlyHugePagesBudget = 8;
bool takeEarlyHugePage();
void giveBackEarlyHugePage();

// Gathers the small pages touched so far in [p, p + bytes) (a huge page's
// worth, on its boundary) into one huge page; a hint only, ignored by kernels
// before Linux 6.1.
void collapseIntoHugePage(void* p, std::size_t bytes);

}  // namespace velorin::workbook
