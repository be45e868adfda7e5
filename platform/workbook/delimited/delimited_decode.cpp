// Telling the encoding of delimited text and decoding it to UTF-8.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "platform/workbook/base/utf8.h"
#include "platform/workbook/base/workbook_error.h"
#include "platform/workbook/delimited/delimited_text.h"

namespace velorin::workbook::delimited {

namespace {

// The old end-of-file mark some DOS programs still write after the text.
constexpr char kDosEndOfFile = '\x1A';

// Windows-1252 from 0x80 to 0x9F; 0 where the code page has no character.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The state of a UTF-8 check that runs over the file chunk by chunk.
struct Utf8Check {
    bool nul = false, invalid = false;
    std::uint64_t lines = 1;      // the line checked so far
    std::uint64_t multibyte = 0;  // well-formed characters beyond ASCII

    // Checks `p[0..n)`; returns how many bytes were checked: all but an
    // incomplete sequence at the end, which the next chunk carries on.
    std::size_t check(const unsigned char* p, std::size_t n, bool last) {
        std::size_t i = 0;
        while (i < n) {
            if (n - i >= 8) {
                std::uint64_t v;
                std::memcpy(&v, p + i, 8);
                const bool zero = ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0;
                if (!zero && (v & 0x8080808080808080ull) == 0) {
                    i += 8;
                    continue;
                }
            }
            const unsigned b0 = p[i];
            if (b0 == 0) return nul = true, i;
            if (b0 < 0x80) {
                ++i;
                continue;
            }
            const std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
            if (n - i < len && !last) return i;  // cut off by the chunk
            if (!wellFormed(p + i, n - i)) return invalid = true, i;
            ++multibyte;
            i += len;
        }
        return i;
    }

    static bool wellFormed(const unsigned char* p, std::size_t n) {
        auto cont = [&](std::size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
            return i < n && p[i] >= lo && p[i] <= hi;
        };
        const unsigned b0 = p[0];
        if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1);
        if (b0 >= 0xE0 && b0 <= 0xEF)
            return (b0 == 0xE0 ? cont(1, 0xA0) : b0 == 0xED ? cont(1, 0x80, 0x9F) : cont(1)) && cont(2);
        if (b0 >= 0xF0 && b0 <= 0xF4)
            return (b0 == 0xF0 ? cont(1, 0x90) : b0 == 0xF4 ? cont(1, 0x80, 0x8F) : cont(1)) && cont(2) && cont(3);
        return false;
    }
};

}  // namespace

TextEncoding detectEncoding(const WorkbookFile& file, const FileBytes& bytes) {
    const std::string head = bytes.head(3);
    if (head.starts_with("\xFF\xFE")) return {Encoding::Utf16LE, 2};
    if (head.starts_with("\xFE\xFF")) return {Encoding::Utf16BE, 2};
    const bool marked = head.starts_with("\xEF\xBB\xBF");
    const std::uint64_t start = marked ? 3 : 0;
    Utf8Check check;
    std::uint64_t stray = 0, firstStrayLine = 0;
    std::vector<char> buf(TextDecoder::kChunkBytes + 4);
    std::size_t carried = 0;
    for (std::uint64_t offset = start;;) {
        const std::size_t n = bytes.readAt(offset, buf.data() + carried, TextDecoder::kChunkBytes);
        offset += n;
        const std::size_t held = carried + n;
        const auto* p = reinterpret_cast<const unsigned char*>(buf.data());
        std::size_t pos = 0;
        for (;;) {
            const std::size_t done = check.check(p + pos, held - pos, n == 0);
            if (check.nul) file.fail(kBinaryMessage);
            check.lines += static_cast<std::uint64_t>(std::count(buf.begin() + pos, buf.begin() + pos + done, '\n'));
            pos += done;
            if (!check.invalid) break;
            // A byte that is not UTF-8: counted, and the check goes on after it.
            if (marked)
                file.fail("the text is marked as UTF-8 but line " + std::to_string(check.lines) + " is not UTF-8");
            if (stray++ == 0) firstStrayLine = check.lines;
            check.invalid = false;
            ++pos;
        }
        if (n == 0) break;
        carried = held - pos;
        std::memmove(buf.data(), buf.data() + pos, carried);
    }
    if (stray == 0) return {Encoding::Utf8, start, 0};
    if (check.multibyte > stray) return {Encoding::Utf8Mixed, start, firstStrayLine};
    return {Encoding::Windows1252, 0, 0};
}

TextDecoder::TextDecoder(const WorkbookFile& file, const FileBytes& bytes, TextEncoding encoding)
    : file_(file), bytes_(bytes), encoding_(encoding.encoding), offset_(encoding.start), end_(file.size()) {
    raw_.resize(kChunkBytes + 4);
    if (encoding_ != Encoding::Utf16LE && encoding_ != Encoding::Utf16BE && end_ > offset_) {
        char last = 0;
        if (bytes_.readAt(end_ - 1, &last, 1) == 1 && last == kDosEndOfFile) --end_;
    }
}

void TextDecoder::undecodable(std::string_view why) const {
    file_.fail(std::string(why) + " on line " + std::to_string(lines_));
}

void TextDecoder::countLine(char32_t c) {
    // CR LF, CR and LF each end a line.
    if (c == '\r' || (c == '\n' && !lastWasCr_)) ++lines_;
    lastWasCr_ = c == '\r';
}

std::string_view TextDecoder::next() {
    const std::size_t have = carry_.size();
    std::memcpy(raw_.data(), carry_.data(), have);
    carry_.clear();
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, end_ - offset_));
    const std::size_t n = want == 0 ? 0 : bytes_.readAt(offset_, raw_.data() + have, want);
    offset_ += n;
    if (encoding_ == Encoding::Utf8Mixed && (n > 0 || have > 0)) return decodeMixed(have + n, n == 0);
    if (n == 0) {
        if (have) undecodable("the UTF-16 text ends in the middle of a character");
        if (high_) undecodable("the UTF-16 text holds half of a character (an unpaired surrogate)");
        return {};
    }
    switch (encoding_) {
    case Encoding::Utf8: return std::string_view(raw_.data(), n);
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: return decodeUtf16(have + n);
    case Encoding::Windows1252: return decodeWindows1252(n);
    case Encoding::Utf8Mixed: break;
    }
    return {};
}

std::string_view TextDecoder::decodeUtf16(std::size_t n) {
    out_.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(raw_.data());
    const bool le = encoding_ == Encoding::Utf16LE;
    std::size_t i = 0;
    for (; i + 1 < n; i += 2) {
        const std::uint32_t unit = le ? p[i] | p[i + 1] << 8 : p[i] << 8 | p[i + 1];
        if (high_) {
            if (unit < 0xDC00 || unit > 0xDFFF)
                undecodable("the UTF-16 text holds half of a character (an unpaired surrogate)");
            appendUtf8(out_, 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00));
            high_ = 0;
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high_ = unit;
            continue;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            undecodable("the UTF-16 text holds half of a character (an unpaired surrogate)");
        if (unit == 0) file_.fail(kBinaryMessage);
        countLine(unit);
        appendUtf8(out_, unit);
    }
    if (i < n) carry_.assign(1, raw_[i]);
    return out_;
}

std::string_view TextDecoder::decodeMixed(std::size_t n, bool last) {
    out_.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(raw_.data());
    std::size_t i = 0, copied = 0;  // raw_[copied, i) is UTF-8 still to be copied
    while (i < n) {
        const unsigned b0 = p[i];
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
        if (n - i < len && !last && b0 >= 0xC2 && b0 <= 0xF4) {
            carry_.assign(raw_.data() + i, n - i);  // cut off by the chunk: the next one goes on
            break;
        }
        if (Utf8Check::wellFormed(p + i, n - i)) {
            i += len;
            continue;
        }
        out_.append(raw_.data() + copied, i - copied);
        const char32_t cp = b0 < 0xA0 ? kWindows1252High[b0 - 0x80] : b0;
        if (cp == 0) {
            lines_ += static_cast<std::uint64_t>(std::count(raw_.data(), raw_.data() + i, '\n'));
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", b0);
            undecodable(std::string("the text is neither UTF-8 nor Windows-1252 (byte ") + hex + ")");
        }
        appendUtf8(out_, cp);
        copied = ++i;
    }
    out_.append(raw_.data() + copied, i - copied);
    lines_ += static_cast<std::uint64_t>(std::count(raw_.data(), raw_.data() + i, '\n'));
    if (out_.empty() && !carry_.empty() && !last) return next();  // a chunk of nothing but a cut character
    return out_;
}

std::string_view TextDecoder::decodeWindows1252(std::size_t n) {
    out_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(raw_[i]);
        if (c == 0) file_.fail(kBinaryMessage);
        countLine(c);
        if (c < 0x80) {
            out_.push_back(static_cast<char>(c));
            continue;
        }
        const char32_t cp = c < 0xA0 ? kWindows1252High[c - 0x80] : c;
        if (cp == 0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", c);
            undecodable(std::string("the text is neither UTF-8 nor Windows-1252 (byte ") + hex + ")");
        }
        appendUtf8(out_, cp);
    }
    return out_;
}

}  // namespace velorin::workbook::delimited
