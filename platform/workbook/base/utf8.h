// Appending a Unicode code point to a UTF-8 string, and combining UTF-16
// surrogate pairs, for the readers that decode UTF-16, code pages, character
// references and _xHHHH_ escapes.
#pragma once

#include <cstdint>
#include <string>

namespace velorin::workbook {

// `cp` must be at most 0x10FFFF; callers map anything else to U+FFFD first.
inline void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// What stands for a character that cannot be decoded.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One code point decoded from UTF-16 units, and how many units it took.
struct Utf16Decoded {
    char32_t cp;
    int units;  // 1, or 2 for a surrogate pair
};

// Decodes the UTF-16 unit `unit` (0..0xFFFF); `next` is the unit after it,
// or -1 when there is none. A high surrogate followed by a low one gives their
// code point; an unpaired surrogate gives U+FFFD and takes one unit.
inline Utf16Decoded decodeUtf16(char32_t unit, std::int32_t next) {
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    if (high && next >= 0xDC00 && next <= 0xDFFF)
        return {0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(next) - 0xDC00), 2};
    if (high || (unit >= 0xDC00 && unit <= 0xDFFF)) return {kReplacementCharacter, 1};
    return {unit, 1};
}

}  // namespace velorin::workbook
