#include "platform/workbook/xlsx/xlsx_ooxml.h"

#include <cstdint>
#include <vector>

#include "platform/workbook/base/utf8.h"

namespace velorin::workbook::xlsx {

namespace {

// The value of a hexadecimal digit, or -1.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The target with its %HH escapes decoded and backslashes made slashes.
std::string decodeTarget(std::string_view target) {
    std::string decoded;
    decoded.reserve(target.size());
    for (std::size_t i = 0; i < target.size(); ++i) {
        const char ch = target[i];
        if (ch == '%' && i + 2 < target.size()) {
            const int hi = hexDigit(target[i + 1]), lo = hexDigit(target[i + 2]);
            if (hi >= 0 && lo >= 0) {
                decoded.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        decoded.push_back(ch == '\\' ? '/' : ch);
    }
    return decoded;
}

// The escape _xHHHH_ at `i` of `s` as its UTF-16 unit, or -1.
std::int32_t escapeAt(const std::string& s, std::size_t i) {
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return -1;
    std::int32_t v = 0;
    for (std::size_t k = 2; k < 6; ++k) {
        const int d = hexDigit(s[i + k]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

}  // namespace

std::string folderOf(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

std::string relsPartOf(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
    const std::string_view name = slash == std::string_view::npos ? part : part.substr(slash + 1);
    return std::string(folder) + "_rels/" + std::string(name) + ".rels";
}

std::string resolveTarget(std::string_view baseFolder, std::string_view target) {
    const std::string decoded = decodeTarget(target);
    std::string full = !decoded.empty() && decoded[0] == '/' ? decoded.substr(1) : std::string(baseFolder) + decoded;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= full.size()) {
        std::size_t slash = full.find('/', start);
        if (slash == std::string::npos) slash = full.size();
        std::string seg = full.substr(start, slash - start);
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(std::move(seg));
        }
        start = slash + 1;
    }
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out.push_back('/');
        out += parts[i];
    }
    return out;
}

void decodeEscapes(std::string& s) {
    if (s.find("_x") == std::string::npos) return;
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::int32_t unit = escapeAt(s, i);
        if (unit < 0) {
            out.push_back(s[i++]);
            continue;
        }
        i += 7;
        // Only a high surrogate looks at the escape after it.
        const std::int32_t next = unit >= 0xD800 && unit <= 0xDBFF ? escapeAt(s, i) : -1;
        const Utf16Decoded d = decodeUtf16(static_cast<char32_t>(unit), next);
        if (d.units == 2) i += 7;
        appendUtf8(out, d.cp);
    }
    s.swap(out);
}

}  // namespace velorin::workbook::xlsx
