/*
 * Converts .xls text to UTF-8 by two separate routes. UTF-16 units go through appendUtf8, which
 * keeps no state. 8-bit text goes through a CodepageDecoder, which opens an iconv converter once,
 * in its constructor, and reuses it for each decode call; without a converter it uses the
 * Windows-1252 table below. Calls to decode change the converter's state, so two threads must not
 * use one decoder at the same time.
 */
#include "platform/workbook/xls/xls_text.h"

#include <iconv.h>

#include <array>
#include <cerrno>

#include "platform/workbook/base/utf8.h"

namespace velorin::workbook::xls {

using workbook::appendUtf8;

namespace {

// Windows-1252 0x80..0x9F; the five unassigned bytes keep their C1 code point.
constexpr std::array<char16_t, 32> kCp1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

void appendUtf8(std::string& out, std::u16string_view units) {
    for (std::size_t i = 0; i < units.size();) {
        // -1 lies outside the range of a code unit, so a high surrogate at the very end cannot be
        // paired with anything.
        const std::int32_t next = i + 1 < units.size() ? units[i + 1] : -1;
        const Utf16Decoded d = decodeUtf16(units[i], next);
        appendUtf8(out, d.cp);
        i += static_cast<std::size_t>(d.units);
    }
}

// The result goes straight to iconv_open. A name the library refuses ends the same way as null:
// the decoder stays on its built-in table.
const char* iconvNameForCodepage(std::uint16_t codepage) {
    switch (codepage) {
    case 437: return "CP437";
    case 720: return "CP720";
    case 737: return "CP737";
    case 775: return "CP775";
    case 850: return "CP850";
    case 852: return "CP852";
    case 855: return "CP855";
    case 857: return "CP857";
    case 858: return "CP858";
    case 860: return "CP860";
    case 861: return "CP861";
    case 862: return "CP862";
    case 863: return "CP863";
    case 864: return "CP864";
    case 865: return "CP865";
    case 866: return "CP866";
    case 869: return "CP869";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "JOHAB";
    case 10000:
    case 32768: return "MACINTOSH";  // 0x8000: Apple Roman as Excel for the Mac writes it
    case 10006: return "MACGREEK";
    case 10007: return "MACCYRILLIC";
    case 10029: return "MAC-CENTRALEUROPE";
    case 10079: return "MAC-IS";
    case 10081: return "MACTURKISH";
    case 65001: return "UTF-8";
    default: return nullptr;  // 1252, 32769 (0x8001), 367 (ASCII) and anything unknown
    }
}

CodepageDecoder::CodepageDecoder(std::uint16_t codepage) {
    if (const char* name = iconvNameForCodepage(codepage)) {
        iconv_t cd = iconv_open("UTF-8", name);
        // iconv_open reports failure as -1, not as null. Storing that value would make decode and
        // the destructor take it for an open converter.
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_ = cd;
    }
}

CodepageDecoder::~CodepageDecoder() {
    if (iconv_) iconv_close(static_cast<iconv_t>(iconv_));
}

void CodepageDecoder::decodeCp1252(std::string& out, std::string_view bytes) const {
    for (unsigned char b : bytes) {
        if (b < 0x80)
            out.push_back(static_cast<char>(b));
        else if (b < 0xA0)
            appendUtf8(out, kCp1252High[b - 0x80]);
        else
            appendUtf8(out, b);
    }
}

std::string CodepageDecoder::decode(std::string_view bytes) {
    std::string out;
    bool ascii = true;
    for (unsigned char b : bytes) {
        if (b >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return std::string(bytes);
    if (!iconv_) {
        out.reserve(bytes.size() * 2);
        decodeCp1252(out, bytes);
        return out;
    }
    auto cd = static_cast<iconv_t>(iconv_);
    // Puts the converter back in its initial state, so that nothing left from the previous string
    // affects this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::array<char, 1024> buf;
    while (inLeft > 0) {
        char* o = buf.data();
        std::size_t oLeft = buf.size();
        std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        // Output is kept before the result is tested, since iconv may convert part of the input
        // and then fail.
        out.append(buf.data(), static_cast<std::size_t>(o - buf.data()));
        if (r == static_cast<std::size_t>(-1)) {
            // The buffer is full, but iconv has already moved in and inLeft past what it
            // converted, so the next round goes on from there.
            if (errno == E2BIG) continue;
            // An invalid or incomplete sequence: one replacement character for
            // its first byte, then carry on from a clean state.
            appendUtf8(out, kReplacementCharacter);
            // A failed sequence leaves at least one byte unread, so inLeft cannot wrap. With code
            // page 932 and the bytes 0x41 0x81, the first call writes "A" and stops at the lone
            // lead byte; that becomes U+FFFD and inLeft falls from 1 to 0.
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

}  // namespace velorin::workbook::xls
