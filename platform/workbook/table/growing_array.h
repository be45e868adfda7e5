// An array of plain values that grows at its end without copying the values
// already in it: a large one lives in pages of its own, and growing it moves
// those pages to a larger range of addresses (mremap) instead of copying
// their bytes into fresh memory. A table's columns grow this way when the
// sheet does not say how many rows it has. A small array grows by realloc,
// and so does every array where there is no mremap (not Linux, or the
// portable build).
//
// Fresh memory is dear where every page touched for the first time costs a
// fault (most of all under a hypervisor): a million rows of numbers fault
// 2,000 pages per column. Room of its own is laid out on huge page
// boundaries, and huge pages (2 MiB, one fault each) are asked for over all
// of it once the array holds 256 KiB of values: at once when it grows out of
// malloc's memory, else when its values reach that mark, the pages touched
// so far then gathered into one. An array of a few values that was given a
// large room (from a size hint in a file) thus takes small pages only, and an
// array that asked holds at most one huge page more than it uses.
//
// Sooner still, once it holds 16 KiB, while the process's budget of early
// huge pages lasts (huge_pages.h): on the machines measured, the first touch
// of a small page cost about 30 µs and that of a whole huge page 0.35 ms, so
// that filling the first 256 KiB in small pages cost each column 2 ms, a
// tenth of reading a sheet of 100,000 rows. The budget bounds what a file of
// many short columns can make them hold beyond their values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/workbook/base/huge_pages.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velorin::workbook {

template <class T>
class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T>, "values are moved as bytes");

public:
    GrowingArray() = default;
    GrowingArray(const GrowingArray& other) {
        reserve(other.size_);
        adviseFor(other.size_);
        if (other.size_) std::memcpy(data_, other.data_, other.size_ * sizeof(T));
        size_ = other.size_;
    }
    GrowingArray(GrowingArray&& other) noexcept { swap(other); }
    GrowingArray& operator=(GrowingArray other) noexcept {
        swap(other);
        return *this;
    }
    ~GrowingArray() { release(); }

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return bytes_ / sizeof(T); }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }

    void push_back(T v) {
        if (size_ == limit_) makeRoom();
        data_[size_++] = v;
    }
    // Room for `n` values; the room beyond what is used is never touched, so
    // a large one costs address space only until values fill it.
    void reserve(std::size_t n) {
        if (n > capacity()) grow(n);
    }
    void assign(std::size_t n, T v) {
        size_ = 0;
        reserve(n);
        adviseFor(n);
        std::fill_n(data_, n, v);
        size_ = n;
    }
    template <class U>
    void assignFrom(const GrowingArray<U>& from) {
        size_ = 0;
        reserve(from.size());
        adviseFor(from.size());
        for (const U& u : from) data_[size_++] = static_cast<T>(u);
    }
    // Empties the array and gives its memory back.
    void release() {
        if (mapped_) {
#if defined(__linux__)
            ::munmap(data_, bytes_);
#endif
        } else {
            std::free(data_);
        }
        if (early_) giveBackEarlyHugePage();
        data_ = nullptr;
        size_ = bytes_ = limit_ = 0;
        mapped_ = huge_ = early_ = triedEarly_ = false;
    }
    void swap(GrowingArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(bytes_, other.bytes_);
        std::swap(limit_, other.limit_);
        std::swap(mapped_, other.mapped_);
        std::swap(huge_, other.huge_);
        std::swap(early_, other.early_);
        std::swap(triedEarly_, other.triedEarly_);
    }

private:
    // Values room is first made for.
    static constexpr std::size_t kFirstCapacity = 16;
    // Arrays of at least this many bytes get pages of their own: below it a
    // copy costs less than a mapping.
    static constexpr std::size_t kMappedBytes = std::size_t{256} << 10;
    // Bytes of values from which an array in pages of its own asks for huge pages.
    static constexpr std::size_t kHugeMark = std::size_t{256} << 10;
    // Bytes of values from which an array asks for an early huge page.
    static constexpr std::size_t kEarlyMark = std::size_t{16} << 10;

    // push_back's slow path: the room is full, or the values reached the huge page mark.
    void makeRoom() {
        if (size_ == capacity()) grow(std::max(size_ * 2, kFirstCapacity));
        adviseFor(size_ + 1);
    }

    // Huge pages for the whole room once `n` values reach the early mark
    // (while the budget lasts) or the huge page mark. Until then push_back
    // stops at the mark to come here.
    void adviseFor(std::size_t n) {
        limit_ = capacity();
#if defined(__linux__) && !(defined(VELORIN_PORTABLE) && VELORIN_PORTABLE)
        if (huge_) return;
        const std::size_t bytes = n * sizeof(T);
        if (!triedEarly_) {
            if (bytes < kEarlyMark) {
                limit_ = std::min(limit_, kEarlyMark / sizeof(T));
                return;
            }
            triedEarly_ = true;
            if (takeEarlyHugePage()) {
                if (goHuge()) {
                    early_ = true;
                    return;
                }
                giveBackEarlyHugePage();
            }
        }
        if (!mapped_) return;
        if (bytes < kHugeMark) {
            limit_ = std::min(limit_, kHugeMark / sizeof(T));
            return;
        }
        goHuge();
#else
        (void)n;
#endif
    }

#if defined(__linux__) && !(defined(VELORIN_PORTABLE) && VELORIN_PORTABLE)
    // Huge pages from now on: a room of pages of its own is asked onto them,
    // the small pages touched so far gathered into the first; values in
    // malloc's memory move into a room of at least one huge page, asked onto
    // them before the values move in. False, with nothing done, when no room
    // could be had.
    bool goHuge() {
        if (mapped_) {
            adviseHugePages(data_, bytes_);
            if (size_ != 0) collapseIntoHugePage(data_, kHugePageBytes);
        } else {
            const std::size_t bytes = hugeRounded(std::max(bytes_, kHugePageBytes));
            void* p = mapHugeAligned(bytes);
            if (p == nullptr) return false;
            adviseHugePages(p, bytes);
            if (size_ != 0) std::memcpy(p, data_, size_ * sizeof(T));
            std::free(data_);
            data_ = static_cast<T*>(p);
            bytes_ = bytes;
            mapped_ = true;
        }
        huge_ = true;
        limit_ = capacity();
        return true;
    }
#endif

    void grow(std::size_t n) {
        if (n > SIZE_MAX / sizeof(T) - kHugePageBytes) throw std::bad_alloc();
        std::size_t bytes = n * sizeof(T);
#if defined(__linux__) && !(defined(VELORIN_PORTABLE) && VELORIN_PORTABLE)
        if (bytes >= kMappedBytes) {
            bytes = hugeRounded(bytes);
            void* p = MAP_FAILED;
            if (mapped_) {
                // In place when the addresses after the room are free; else the
                // pages move to a fresh range on a huge page boundary.
                p = ::mremap(data_, bytes_, bytes, 0);
                if (p == MAP_FAILED) {
                    void* to = mapHugeAligned(bytes);
                    if (to == nullptr) throw std::bad_alloc();
                    p = ::mremap(data_, bytes_, bytes_, MREMAP_MAYMOVE | MREMAP_FIXED, to);
                    if (p == MAP_FAILED) {
                        ::munmap(to, bytes);
                        throw std::bad_alloc();
                    }
                    if (huge_) adviseHugePages(p, bytes);  // the fresh part of the range
                }
            } else {
                p = mapHugeAligned(bytes);
                if (p == nullptr) throw std::bad_alloc();
                if (size_) {
                    // Grown out of malloc's memory, with half its room in values
                    // already: huge pages from the start, before the values
                    // move in, so that nothing needs gathering later.
                    adviseHugePages(p, bytes);
                    huge_ = true;
                    std::memcpy(p, data_, size_ * sizeof(T));  // less than kMappedBytes
                }
                std::free(data_);
                mapped_ = true;
            }
            data_ = static_cast<T*>(p);
            bytes_ = bytes;
            limit_ = capacity();
            if (!huge_) adviseFor(size_);
            return;
        }
#endif
        void* p = std::realloc(data_, bytes);
        if (p == nullptr) throw std::bad_alloc();
        data_ = static_cast<T*>(p);
        bytes_ = bytes;
        limit_ = capacity();
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t bytes_ = 0;  // room, in bytes
    std::size_t limit_ = 0;  // values push_back takes before it looks at the room again
    bool mapped_ = false;    // the room is pages of its own (mmap), else malloc's
    bool huge_ = false;      // huge pages were asked for over the room
    bool early_ = false;     // ... early, with a huge page of the budget
    bool triedEarly_ = false;  // the early mark was passed, with or without one
};

}  // namespace velorin::workbook
