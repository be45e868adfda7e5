/*
 * Reads one deflated zip entry as raw packed bytes and unpacks it by two routes, so that each can
 * be timed alone. Both routes get their input from a Packed, which opens the archive, checks the
 * entry and closes everything when it goes out of scope. The streamed route refills a small input
 * buffer and overwrites one output window, while the whole route sizes its buffers from the
 * entry's zip record. Pinning to a core is separate and has to come before the timing it should
 * cover.
 */
#include "bench/workbook/inflate_floor.h"

#if defined(__linux__) && !(defined(VELORIN_PORTABLE) && VELORIN_PORTABLE)
#include <sched.h>
#endif

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace velorin::bench {

namespace {

// The window the streamed floor inflates into, as the reader's.
constexpr std::size_t kWindowBytes = 256 * 1024;
// Packed bytes read at a time, as the reader's.
constexpr std::size_t kPackedBytes = 64 * 1024;

// The packed bytes of one entry, read through libzip without inflating.
class Packed {
public:
    Packed(const std::string& path, const std::string& part) {
        int err = 0;
        zip_ = zip_open(path.c_str(), ZIP_RDONLY, &err);
        if (!zip_) throw std::runtime_error("cannot open " + path);
        zip_stat_init(&st_);
        // ZIP_FL_COMPRESSED makes zip_fread hand out the stored deflate bytes, so an entry packed
        // by another method, or not at all, is refused here.
        if (zip_stat(zip_, part.c_str(), 0, &st_) != 0 || st_.comp_method != ZIP_CM_DEFLATE ||
            !(file_ = zip_fopen(zip_, part.c_str(), ZIP_FL_COMPRESSED))) {
            // The destructor does not run when a constructor throws, so the archive is released by
            // hand.
            zip_discard(zip_);
            throw std::runtime_error("no deflated " + part + " in " + path);
        }
    }
    ~Packed() {
        zip_fclose(file_);
        zip_discard(zip_);
    }
    std::size_t read(unsigned char* dst, std::size_t cap) {
        const zip_int64_t n = zip_fread(file_, dst, cap);
        if (n < 0) throw std::runtime_error("cannot read the packed part");
        return static_cast<std::size_t>(n);
    }
    const zip_stat_t& stat() const { return st_; }

private:
    zip_t* zip_ = nullptr;
    zip_file_t* file_ = nullptr;
    zip_stat_t st_;
};

}  // namespace

std::size_t inflateStreamed(const std::string& path, const std::string& part) {
    Packed packed(path, part);
    // Static, so repeated runs reuse the same memory; calls must therefore not overlap on
    // different threads.
    static std::vector<unsigned char> in(kPackedBytes), out(kWindowBytes);
    z_stream z{};
    // Negative window bits select raw deflate, since a zip entry has no zlib header or checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw std::runtime_error("inflateInit2");
    std::size_t total = 0;
    for (int rc = Z_OK; rc != Z_STREAM_END;) {
        if (z.avail_in == 0) {
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(packed.read(in.data(), in.size()));
            if (z.avail_in == 0) break;
        }
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) throw std::runtime_error("inflate failed");
        // Counts what this round wrote: with 62,144 bytes of the window left free, 262,144 -
        // 62,144 = 200,000.
        total += out.size() - z.avail_out;
    }
    inflateEnd(&z);
    return total;
}

std::size_t inflateWhole(const std::string& path, const std::string& part) {
    Packed packed(path, part);
    const auto packedSize = static_cast<std::size_t>(packed.stat().comp_size);
    const auto size = static_cast<std::size_t>(packed.stat().size);
    const auto in = std::make_unique_for_overwrite<unsigned char[]>(packedSize);
    const auto out = std::make_unique_for_overwrite<unsigned char[]>(size);
    std::size_t got = 0;
    for (std::size_t n; got < packedSize && (n = packed.read(in.get() + got, packedSize - got)) > 0;) got += n;
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    // With no place given for the actual size, libdeflate succeeds only if the output fills
    // exactly `size` bytes, which is why `size` can be returned.
    const libdeflate_result r = libdeflate_deflate_decompress(d, in.get(), got, out.get(), size, nullptr);
    libdeflate_free_decompressor(d);
    if (r != LIBDEFLATE_SUCCESS) throw std::runtime_error("libdeflate failed");
    return size;
}

int keepToOneCore() {
#if defined(__linux__) && !(defined(VELORIN_PORTABLE) && VELORIN_PORTABLE)
    const int core = sched_getcpu();
    if (core < 0) return -1;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    // Pid 0 means the calling thread; threads it starts later inherit the mask, those already
    // running keep theirs.
    return sched_setaffinity(0, sizeof one, &one) == 0 ? core : -1;
#else
    return -1;
#endif
}

}  // namespace velorin::bench
