/*
 * Turns raw character data into the UTF-8 text expat would report. appendCharacterData() drives
 * the work, with appendReference() for what stands between an ampersand and a semicolon and
 * utf8Length() to check sequences beyond ASCII. When it returns false, the output string keeps
 * what was appended up to that point.
 */
#include "platform/workbook/package/xml_chars.h"

#include <charconv>
#include <cstdint>

#include "platform/workbook/base/utf8.h"

namespace velorin::workbook::xml {

bool appendReference(std::string_view name, std::string& out) {
    if (name == "lt")
        out.push_back('<');
    else if (name == "gt")
        out.push_back('>');
    else if (name == "amp")
        out.push_back('&');
    else if (name == "quot")
        out.push_back('"');
    else if (name == "apos")
        out.push_back('\'');
    else if (name.size() >= 2 && name[0] == '#') {
        // Only a small x marks hexadecimal, as in XML: #x41 gives 65, the letter A, while #X41 is
        // tried as decimal and fails.
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        std::uint32_t cp = 0;
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
        if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) return false;
        const bool isChar = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                            (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
        if (!isChar) return false;
        workbook::appendUtf8(out, cp);
    } else {
        return false;
    }
    return true;
}

std::size_t utf8Length(std::string_view s) {
    // Past the end a byte reads as 0, which no continuation range takes, so a sequence cut short
    // gives 0.
    auto byte = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    auto cont = [&](std::size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) { return byte(i) >= lo && byte(i) <= hi; };
    const unsigned b0 = byte(0);
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        // The second byte's range is narrowed after E0 and F0 to rule out overlong forms, after ED
        // to rule out surrogates, and after F4 to stay within U+10FFFF.
        const bool ok = b0 == 0xE0 ? cont(1, 0xA0) : b0 == 0xED ? cont(1, 0x80, 0x9F) : cont(1);
        if (!ok || !cont(2)) return 0;
        if (b0 == 0xEF && byte(1) == 0xBF && byte(2) >= 0xBE) return 0;
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const bool ok = b0 == 0xF0 ? cont(1, 0x90) : b0 == 0xF4 ? cont(1, 0x80, 0x8F) : cont(1);
        return ok && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
}

bool appendCharacterData(std::string_view raw, std::string& out) {
    std::size_t i = 0;
    while (i < raw.size()) {
        const auto ch = static_cast<unsigned char>(raw[i]);
        // The leading run of plain bytes is copied in one piece; from the first other byte on, the
        // loop below decides byte by byte.
        if (ch < 0x20 || ch >= 0x7F || ch == '&' || ch == ']') break;
        ++i;
    }
    out.append(raw.data(), i);
    while (i < raw.size()) {
        const auto ch = static_cast<unsigned char>(raw[i]);
        if (ch == '&') {
            const std::size_t semi = raw.find(';', i);
            if (semi == std::string_view::npos || semi - i - 1 > kMaxReferenceBytes) return false;
            if (!appendReference(raw.substr(i + 1, semi - i - 1), out)) return false;
            i = semi + 1;
        } else if (ch == '\r') {
            out.push_back('\n');
            // CR LF counts as one line end and a lone CR as another, so CR CR LF gives two line
            // feeds. `raw` must not be cut between a CR and its LF.
            i += i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
        } else if (ch == ']' && raw.substr(i, 3) == "]]>") {
            return false;
        } else if (ch < 0x20 && ch != '\t' && ch != '\n') {
            return false;
        } else if (ch >= 0x80) {
            const std::size_t len = utf8Length(raw.substr(i));
            if (len == 0) return false;
            out.append(raw.data() + i, len);
            i += len;
        } else {
            out.push_back(static_cast<char>(ch));
            ++i;
        }
    }
    return true;
}

}  // namespace velorin::workbook::xml
