// Text decoding for the .xls reader: BIFF8 stores strings as UTF-16LE, either
// in full or "compressed" (one byte per character, the high byte being zero);
// BIFF5 stores 8-bit strings in the workbook's code page (CODEPAGE record).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velorin::workbook::xls {

// Appends the UTF-8 form of UTF-16 code units; an unpaired surrogate becomes
// U+FFFD.
void appendUtf8(std::string& out, std::u16string_view units);

// Converts 8-bit text of one Windows/Mac code page to UTF-8. Code pages that
// the C library cannot convert fall back to Windows-1252; bytes that are not
// valid in the code page become U+FFFD.
class CodepageDecoder {
public:
    explicit CodepageDecoder(std::uint16_t codepage);
    ~CodepageDecoder();
    CodepageDecoder(const CodepageDecoder&) = delete;
    CodepageDecoder& operator=(const CodepageDecoder&) = delete;

    std::string decode(std::string_view bytes);

private:
    void decodeCp1252(std::string& out, std::string_view bytes) const;

    void* iconv_ = nullptr;  // iconv_t, or null for the built-in Windows-1252 table
};

// The iconv name for an Excel code page number, or null when Windows-1252
// serves (1252 itself, unknown numbers, ASCII).
const char* iconvNameForCodepage(std::uint16_t codepage);

}  // namespace velorin::workbook::xls
