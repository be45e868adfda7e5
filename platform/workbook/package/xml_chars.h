// Character data as expat passes it on, decoded from the bytes of a part by
// a scanner that reads plain markup in expat's place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velorin::workbook::xml {

// The longest entity or character reference between '&' and ';'.
inline constexpr std::size_t kMaxReferenceBytes = 10;

// Appends what the reference `name` (between '&' and ';') stands for: one of
// the five predefined entities or a character reference to an XML
// character. False for any other.
bool appendReference(std::string_view name, std::string& out);

// The length of the well-formed UTF-8 sequence of an XML character at the
// start of `s` (U+FFFE and U+FFFF are not characters), or 0.
std::size_t utf8Length(std::string_view s);

// Appends the character data `raw` (the bytes between two tags) as expat
// would pass it on: line ends normalised, the predefined entities and
// character references replaced. False for anything it does not take for
// certain (other entities, "]]>", bytes that are no XML character), which is
// then left to expat.
bool appendCharacterData(std::string_view raw, std::string& out);

// The classes of bytes the hand-written markup scanners tell apart, one bit
// each. With `plainTabsAndLineFeeds`, a tab and a line feed are character
// data taken as they are too.
namespace bytes {
inline constexpr std::uint8_t kSpace = 1;      // XML white space
inline constexpr std::uint8_t kNameStart = 2;  // first byte of a name a scanner takes (ASCII only)
inline constexpr std::uint8_t kName = 4;       // later bytes of such a name
inline constexpr std::uint8_t kPlain = 8;      // character data byte taken as it is
inline constexpr std::uint8_t kValue = 16;     // attribute value byte taken as it is

constexpr std::array<std::uint8_t, 256> classes(bool plainTabsAndLineFeeds) {
    std::array<std::uint8_t, 256> c{};
    for (int ch = 0x20; ch < 0x7F; ++ch) c[ch] = kPlain | kValue;
    for (char ch : {'<', '&', ']'}) c[static_cast<unsigned char>(ch)] &= ~kPlain;
    for (char ch : {'<', '&', '"', '\''}) c[static_cast<unsigned char>(ch)] &= ~kValue;
    if (plainTabsAndLineFeeds)
        for (char ch : {'\t', '\n'}) c[static_cast<unsigned char>(ch)] |= kPlain;
    for (char ch : {' ', '\t', '\n', '\r'}) c[static_cast<unsigned char>(ch)] |= kSpace;
    for (int ch = 'a'; ch <= 'z'; ++ch) c[ch] |= kNameStart | kName;
    for (int ch = 'A'; ch <= 'Z'; ++ch) c[ch] |= kNameStart | kName;
    for (int ch = '0'; ch <= '9'; ++ch) c[ch] |= kName;
    for (char ch : {'_', ':'}) c[static_cast<unsigned char>(ch)] |= kNameStart | kName;
    for (char ch : {'-', '.'}) c[static_cast<unsigned char>(ch)] |= kName;
    return c;
}
}  // namespace bytes

}  // namespace velorin::workbook::xml
