#include "platform/ternary/png_writer.h"

#include <libdeflate.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <memory>

namespace velorin::ternary {

namespace {

// libdeflate's compression level for the pixel rows. On a diagram of 100,000
// points at the plot area's size, level 4 compresses in less time than levels
// 1 to 3 (whose quicker match finder does worse on long runs of one colour)
// and to a file 20 % smaller than the toolkit's writer made at zlib's level 3.
constexpr int kDeflateLevel = 4;

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr unsigned char kColourTypeRgb = 2;
constexpr unsigned char kFilterNone = 0;
constexpr unsigned char kUnitMetre = 1;

void putU32(QByteArray& out, std::uint32_t v) {
    const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    out.append(bytes, 4);
}

// One chunk: length, type, data, CRC of type and data.
void putChunk(QByteArray& out, const char (&type)[5], const unsigned char* data, std::size_t size) {
    putU32(out, static_cast<std::uint32_t>(size));
    const qsizetype typeAt = out.size();
    out.append(type, 4);
    out.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto* crcFrom = reinterpret_cast<const unsigned char*>(out.constData() + typeAt);
    putU32(out, libdeflate_crc32(0, crcFrom, 4 + size));
}

struct CompressorRelease {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

QByteArray pngOf(QImage image) {
    if (image.isNull()) return {};
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        image = std::move(image).convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::size_t>(image.width()), height = static_cast<std::size_t>(image.height());
    const std::size_t rowBytes = 1 + 3 * width;  // the filter byte, then R, G, B of each pixel
    const int dotsX = image.dotsPerMeterX(), dotsY = image.dotsPerMeterY();

    // The rows as PNG holds them, made in the image's own memory (no fresh
    // pages to fault in): the 0xAARRGGBB words of row y turned into R, G, B
    // bytes from y * rowBytes + 1 on, which never pass the words still to
    // read; the row's filter byte goes before them once the row is read.
    auto* bytes = image.bits();  // the image's own copy when it was shared
    const auto stride = static_cast<std::size_t>(image.bytesPerLine());
    for (std::size_t y = 0; y < height; ++y) {
        const unsigned char* in = bytes + y * stride;
        unsigned char* out = bytes + y * rowBytes + 1;
        for (std::size_t x = 0; x < width; ++x, in += 4, out += 3) {
            std::uint32_t p;
            std::memcpy(&p, in, 4);
            out[0] = static_cast<unsigned char>(p >> 16);
            out[1] = static_cast<unsigned char>(p >> 8);
            out[2] = static_cast<unsigned char>(p);
        }
        bytes[y * rowBytes] = kFilterNone;
    }
    const unsigned char* rows = bytes;

    const std::unique_ptr<libdeflate_compressor, CompressorRelease> compressor(
        libdeflate_alloc_compressor(kDeflateLevel));
    if (!compressor) return {};
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), rowBytes * height);
    if (bound > 0x7fffffffu) return {};
    // Only the pages the compressed bytes reach are ever touched.
    std::unique_ptr<unsigned char[]> zlib(new unsigned char[bound]);
    const std::size_t packed = libdeflate_zlib_compress(compressor.get(), rows, rowBytes * height, zlib.get(), bound);
    if (packed == 0) return {};
    image = QImage();

    QByteArray png;
    png.reserve(static_cast<qsizetype>(packed) + 64);
    png.append(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
    QByteArray header;
    putU32(header, static_cast<std::uint32_t>(width));
    putU32(header, static_cast<std::uint32_t>(height));
    // 8 bits per channel, RGB, deflate, adaptive filtering (each row says its filter), no interlace.
    header.append(static_cast<char>(8)).append(static_cast<char>(kColourTypeRgb)).append('\0').append('\0').append('\0');
    putChunk(png, "IHDR", reinterpret_cast<const unsigned char*>(header.constData()),
             static_cast<std::size_t>(header.size()));
    if (dotsX > 0 && dotsY > 0) {
        QByteArray phys;
        putU32(phys, static_cast<std::uint32_t>(dotsX));
        putU32(phys, static_cast<std::uint32_t>(dotsY));
        phys.append(static_cast<char>(kUnitMetre));
        putChunk(png, "pHYs", reinterpret_cast<const unsigned char*>(phys.constData()),
                 static_cast<std::size_t>(phys.size()));
    }
    putChunk(png, "IDAT", zlib.get(), packed);
    putChunk(png, "IEND", nullptr, 0);
    return png;
}

}  // namespace velorin::ternary
