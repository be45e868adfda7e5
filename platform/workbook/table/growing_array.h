// An array of plain values that grows at its end without copying the values
// already in it: a large one lives in pages of its own, and growing it moves
// those pages to a larger range of addresses (mremap) instead of copying
// their bytes into fresh memory. A table's columns grow this way when the
// sheet does not say how many rows it has. A small array grows by realloc.
// Where there is no mremap (not Linux, or the portable build), a large array
// grows into fresh pages, its values copied, and gives the old ones back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include <sys/mman.h>

namespace velorin::workbook {

template <class T>
class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T>, "values are moved as bytes");

public:
    GrowingArray() = default;
    GrowingArray(const GrowingArray& other) {
        reserve(other.size_);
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
        if (size_ == capacity()) grow(std::max(size_ * 2, kFirstCapacity));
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
        std::fill_n(data_, n, v);
        size_ = n;
    }
    template <class U>
    void assignFrom(const GrowingArray<U>& from) {
        size_ = 0;
        reserve(from.size());
        for (const U& u : from) data_[size_++] = static_cast<T>(u);
    }
    // Empties the array and gives its memory back.
    void release() {
        if (mapped_) {
            ::munmap(data_, bytes_);
        } else {
            std::free(data_);
        }
        data_ = nullptr;
        size_ = bytes_ = 0;
        mapped_ = false;
    }
    void swap(GrowingArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(bytes_, other.bytes_);
        std::swap(mapped_, other.mapped_);
    }

private:
    // Values room is first made for.
    static constexpr std::size_t kFirstCapacity = 16;
    // Arrays of at least this many bytes get pages of their own: below it a
    // copy costs less than a mapping.
    static constexpr std::size_t kMappedBytes = std::size_t{256} << 10;
    // The size of a page.
    static constexpr std::size_t kPageBytes = 4096;

    void grow(std::size_t n) {
        if (n > SIZE_MAX / sizeof(T) - kPageBytes) throw std::bad_alloc();
        std::size_t bytes = n * sizeof(T);
        if (bytes >= kMappedBytes) {
            bytes = (bytes + kPageBytes - 1) / kPageBytes * kPageBytes;
            void* p = mapped_ ? movePages(bytes) : mapPages(bytes);
            if (p == MAP_FAILED) throw std::bad_alloc();
            if (!mapped_) {
                if (size_) std::memcpy(p, data_, size_ * sizeof(T));  // less than kMappedBytes
                std::free(data_);
                mapped_ = true;
            }
            data_ = static_cast<T*>(p);
            bytes_ = bytes;
            return;
        }
        void* p = std::realloc(data_, bytes);
        if (p == nullptr) throw std::bad_alloc();
        data_ = static_cast<T*>(p);
        bytes_ = bytes;
    }

    // Fresh pages for `bytes` bytes, or MAP_FAILED.
    static void* mapPages(std::size_t bytes) {
        return ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    // The values in pages of `bytes` bytes, the old ones given back; MAP_FAILED
    // (the old pages kept) when there is no room.
    void* movePages(std::size_t bytes) {
#if defined(__linux__) && !(defined(VELORIN_PORTABLE) && VELORIN_PORTABLE)
        return ::mremap(data_, bytes_, bytes, MREMAP_MAYMOVE);
#else
        void* p = mapPages(bytes);
        if (p != MAP_FAILED) {
            if (size_) std::memcpy(p, data_, size_ * sizeof(T));
            ::munmap(data_, bytes_);
        }
        return p;
#endif
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t bytes_ = 0;  // room, in bytes
    bool mapped_ = false;    // the room is pages of its own (mmap), else malloc's
};

}  // namespace velorin::workbook
