// The fast path for the content of a worksheet's <sheetData>: a scanner
// for the plain markup spreadsheet writers produce, in place of expat.
#include "platform/workbook/xlsx_sheet_scanner.h"

#include <array>
#include <charconv>
#include <cstring>
#include <vector>

#include "platform/workbook/utf8.h"

namespace velorin::workbook::xlsx {

namespace {

using package::PartInput;

// The fast path for the content of <sheetData>: a scanner for the plain
// markup spreadsheet writers produce (rows of cells with <v>, <f> and inline
// <is><t> children, whitespace between them, the predefined entities and
// character references), feeding the same SheetCells as the expat handler.
// Anything else (prefixed or other elements, comments, CDATA, processing
// instructions, other entities, text between elements, attributes it cannot
// take as they are, damaged markup) makes it give up; the part is then parsed
// again by expat alone.
class SheetDataScanner : public xml::ContentScanner {
public:
    explicit SheetDataScanner(SheetCells& cells) : cells_(cells) {}

    bool scan(std::string_view element, std::string_view first, PartInput& in) override {
        if (element != "sheetData") return false;  // a prefixed sheetData has prefixed rows
        in_ = &in;
        buf_.resize(first.size() + PartInput::kChunkBytes + 1);
        std::memcpy(buf_.data(), first.data(), first.size());
        len_ = first.size();
        pos_ = 0;
        buf_[len_] = kEnd;
        Tag& t = tags_[0];
        for (;;) {
            if (!nextTag(t)) return false;
            if (t.end) return same(t.name, "sheetData");
            if (!same(t.name, "row") || !row(t)) return false;
        }
    }

private:
    // The longest tag or text the scanner takes; longer ones are left to expat.
    static constexpr std::size_t kMaxTokenBytes = std::size_t{1} << 20;
    // The most attributes of one element the scanner takes.
    static constexpr std::size_t kMaxAttributes = 16;
    // The longest entity or character reference between '&' and ';'.
    static constexpr std::size_t kMaxReferenceBytes = 10;

    struct Attribute {
        std::string_view name, value;
    };
    // One tag; its views point into buf_ until more is read.
    struct Tag {
        std::string_view name;
        bool end = false;    // </name>
        bool empty = false;  // <name/>
        std::array<Attribute, kMaxAttributes> atts;
        std::size_t count = 0;
    };

    // Byte classes, one bit each.
    static constexpr std::uint8_t kSpace = 1;      // XML white space
    static constexpr std::uint8_t kNameStart = 2;  // first byte of a name the scanner takes (ASCII only)
    static constexpr std::uint8_t kName = 4;       // later bytes of such a name
    static constexpr std::uint8_t kPlain = 8;      // text byte passed on as it is
    static constexpr std::uint8_t kValue = 16;     // attribute value byte taken as it is
    static constexpr std::array<std::uint8_t, 256> kClasses = [] {
        std::array<std::uint8_t, 256> c{};
        for (int ch = 0x20; ch < 0x7F; ++ch) c[ch] = kPlain | kValue;
        for (char ch : {'<', '&', ']'}) c[static_cast<unsigned char>(ch)] &= ~kPlain;
        for (char ch : {'<', '&', '"', '\''}) c[static_cast<unsigned char>(ch)] &= ~kValue;
        for (char ch : {' ', '\t', '\n', '\r'}) c[static_cast<unsigned char>(ch)] |= kSpace;
        for (int ch = 'a'; ch <= 'z'; ++ch) c[ch] |= kNameStart | kName;
        for (int ch = 'A'; ch <= 'Z'; ++ch) c[ch] |= kNameStart | kName;
        for (int ch = '0'; ch <= '9'; ++ch) c[ch] |= kName;
        for (char ch : {'_', ':'}) c[static_cast<unsigned char>(ch)] |= kNameStart | kName;
        for (char ch : {'-', '.'}) c[static_cast<unsigned char>(ch)] |= kName;
        return c;
    }();
    // Stored after the bytes held; in no class, so it ends every run.
    static constexpr char kEnd = '\0';
    static std::uint8_t classOf(char ch) { return kClasses[static_cast<unsigned char>(ch)]; }
    static bool same(std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
    }

    bool row(const Tag& t) {
        std::string_view r;
        bool hasR = false;
        for (std::size_t i = 0; i < t.count; ++i) {
            const std::string_view n = t.atts[i].name;
            if (same(n, "r"))
                r = t.atts[i].value, hasR = true;
            else if (n.ends_with(":r"))
                return false;  // expat's handler takes any prefix here
        }
        cells_.startRow(hasR ? &r : nullptr);
        if (t.empty) return true;
        Tag& c = tags_[1];
        for (;;) {
            if (literal("</row>")) return true;
            if (!nextTag(c)) return false;
            if (c.end) return same(c.name, "row");
            if (!same(c.name, "c") || !cell(c)) return false;
        }
    }

    bool cell(const Tag& t) {
        const std::string_view* ref = nullptr;
        const std::string_view* type = nullptr;
        for (std::size_t i = 0; i < t.count; ++i) {
            if (same(t.atts[i].name, "r"))
                ref = &t.atts[i].value;
            else if (same(t.atts[i].name, "t"))
                type = &t.atts[i].value;
        }
        cells_.startCell(ref, type);
        if (t.empty) {
            cells_.endCell();
            return true;
        }
        Tag& child = tags_[2];
        for (;;) {
            // The usual shape first, as it is written: <v>...</v></c>.
            if (literal("<v>")) {
                if (!leaf("v", cells_.startValue())) return false;
                continue;
            }
            if (literal("</c>")) {
                cells_.endCell();
                return true;
            }
            if (!nextTag(child)) return false;
            if (child.end) {
                if (!same(child.name, "c")) return false;
                cells_.endCell();
                return true;
            }
            if (same(child.name, "v")) {
                std::string& v = cells_.startValue();
                if (!child.empty && !leaf("v", v)) return false;
            } else if (same(child.name, "f")) {
                skipped_.clear();
                if (!child.empty && !leaf("f", skipped_)) return false;
            } else if (same(child.name, "is")) {
                cells_.startInline();
                if (!child.empty && !inlineString()) return false;
            } else {
                return false;
            }
        }
    }

    bool inlineString() {
        Tag& t = tags_[3];
        for (;;) {
            if (!nextTag(t)) return false;
            if (t.end) return same(t.name, "is");
            if (!same(t.name, "t")) return false;  // rich text runs and phonetic runs go to expat
            if (!t.empty && !leaf("t", cells_.inlineText())) return false;
        }
    }

    // Takes `s` when it comes next, after white space.
    bool literal(std::string_view s) {
        while (classOf(buf_[pos_]) & kSpace) ++pos_;
        if (len_ - pos_ < s.size() || std::memcmp(buf_.data() + pos_, s.data(), s.size()) != 0) return false;
        pos_ += s.size();
        return true;
    }

    // The text content of an element whose start tag was read, up to its end tag.
    bool leaf(std::string_view name, std::string& out) {
        std::size_t i = pos_;
        while ((classOf(buf_[i]) & kPlain)) ++i;
        if (i < len_ && buf_[i] == '<') {
            out.append(buf_.data() + pos_, i - pos_);
        } else {
            if (!find('<', i) || !appendText(std::string_view(buf_.data() + pos_, i - pos_), out)) return false;
        }
        pos_ = i;
        // A text beyond the bound is left to expat, which names it.
        if (out.size() > cells_.textBound().maxBytes) return false;
        const char* b = buf_.data() + pos_;
        if (len_ - pos_ >= name.size() + 3 && b[0] == '<' && b[1] == '/' &&
            std::memcmp(b + 2, name.data(), name.size()) == 0 && b[name.size() + 2] == '>') {
            pos_ += name.size() + 3;
            return true;
        }
        Tag& t = tags_[4];
        return readTag(t) && t.end && same(t.name, name);
    }

    // The next tag, after nothing but white space.
    bool nextTag(Tag& t) {
        std::size_t i = pos_;
        while ((classOf(buf_[i]) & kSpace)) ++i;
        if (i == len_) {
            if (!find('<', i)) return false;
            for (std::size_t k = pos_; k < i; ++k)
                if (!(classOf(buf_[k]) & kSpace)) return false;
        } else if (buf_[i] != '<') {
            return false;
        }
        pos_ = i;
        return readTag(t);
    }

    enum class Got { Tag, More, Refused };

    // The tag that starts at pos_, reading more of the part when it runs past
    // what is held.
    bool readTag(Tag& t) {
        for (;;) {
            std::size_t next = 0;
            const Got got = parseTag(t, next);
            if (got == Got::Tag) {
                pos_ = next;
                return true;
            }
            if (got == Got::Refused || len_ - pos_ > kMaxTokenBytes || !readMore()) return false;
        }
    }

    // Parses the tag at pos_ ('<'); `next` is the offset after its '>'.
    // Refuses '!' and '?' (comments, CDATA, declarations, processing
    // instructions), attribute values with references, quotes, control or
    // non-ASCII characters, and duplicate attributes.
    Got parseTag(Tag& t, std::size_t& next) const {
        const char* b = buf_.data();
        const std::size_t n = len_;
        std::size_t i = pos_ + 1;
        t.count = 0;
        t.end = t.empty = false;
        if (i < n && b[i] == '/') {
            t.end = true;
            ++i;
        }
        if (i == n) return Got::More;
        if (!(classOf(b[i]) & kNameStart)) return Got::Refused;
        const std::size_t nameFrom = i;
        while ((classOf(b[i]) & kName)) ++i;
        t.name = std::string_view(b + nameFrom, i - nameFrom);
        for (;;) {
            const std::size_t spaceFrom = i;
            while ((classOf(b[i]) & kSpace)) ++i;
            if (i == n) return Got::More;
            if (b[i] == '>') {
                next = i + 1;
                return Got::Tag;
            }
            if (b[i] == '/') {
                if (i + 1 == n) return Got::More;
                if (t.end || b[i + 1] != '>') return Got::Refused;
                t.empty = true;
                next = i + 2;
                return Got::Tag;
            }
            if (i == spaceFrom || t.end || !(classOf(b[i]) & kNameStart)) return Got::Refused;
            const std::size_t attFrom = i;
            while ((classOf(b[i]) & kName)) ++i;
            const std::string_view name(b + attFrom, i - attFrom);
            while ((classOf(b[i]) & kSpace)) ++i;
            if (i == n) return Got::More;
            if (b[i] != '=') return Got::Refused;
            ++i;
            while ((classOf(b[i]) & kSpace)) ++i;
            if (i == n) return Got::More;
            const char quote = b[i];
            if (quote != '"' && quote != '\'') return Got::Refused;
            const std::size_t valueFrom = ++i;
            while ((classOf(b[i]) & kValue)) ++i;
            if (i == n) return Got::More;
            if (b[i] != quote || t.count == kMaxAttributes) return Got::Refused;
            const std::string_view value(b + valueFrom, i - valueFrom);
            ++i;
            for (std::size_t k = 0; k < t.count; ++k)
                if (same(t.atts[k].name, name)) return Got::Refused;  // expat's error
            t.atts[t.count++] = {name, value};
        }
    }

    // Appends character data as expat would pass it on (line ends normalised,
    // references replaced); false for anything it does not take for certain.
    static bool appendText(std::string_view raw, std::string& out) {
        std::size_t i = 0;
        while (i < raw.size()) {
            const auto ch = static_cast<unsigned char>(raw[i]);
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

    // The five predefined entities and character references.
    static bool appendReference(std::string_view name, std::string& out) {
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

    // The length of the well-formed UTF-8 sequence of an XML character at the
    // start of `s` (U+FFFE and U+FFFF are not characters), or 0.
    static std::size_t utf8Length(std::string_view s) {
        auto byte = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
        auto cont = [&](std::size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
            return byte(i) >= lo && byte(i) <= hi;
        };
        const unsigned b0 = byte(0);
        if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
        if (b0 >= 0xE0 && b0 <= 0xEF) {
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

    // Finds `ch` at or after pos_, reading more of the part as needed; false
    // at the end of the part or beyond kMaxTokenBytes.
    bool find(char ch, std::size_t& at) {
        std::size_t from = pos_;
        for (;;) {
            if (const void* p = std::memchr(buf_.data() + from, ch, len_ - from)) {
                at = static_cast<std::size_t>(static_cast<const char*>(p) - buf_.data());
                return true;
            }
            const std::size_t held = len_ - pos_;
            if (held > kMaxTokenBytes || !readMore()) return false;
            from = pos_ + held;
        }
    }

    // Drops the bytes before pos_ and appends the next chunk of the part.
    bool readMore() {
        if (eof_) return false;
        std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
        len_ -= pos_;
        pos_ = 0;
        if (buf_.size() < len_ + PartInput::kChunkBytes + 1) buf_.resize(len_ + PartInput::kChunkBytes + 1);
        const std::size_t n = in_->read(buf_.data() + len_);
        if (n == 0) eof_ = true;
        len_ += n;
        buf_[len_] = kEnd;
        return n > 0;
    }

    SheetCells& cells_;
    PartInput* in_ = nullptr;
    std::vector<char> buf_;    // bytes read and not yet consumed: [pos_, len_), then kEnd
    std::array<Tag, 5> tags_;  // one for each level of nesting, reused
    std::size_t len_ = 0, pos_ = 0;
    bool eof_ = false;
    std::string skipped_;  // formula text, checked and dropped
};

}  // namespace

xml::Outcome scanSheet(const package::ZipPackage& pkg, const std::string& part, SheetCells& cells) {
    SheetHandler handler(cells, true);
    SheetDataScanner scanner(cells);
    return xml::parsePart(pkg, part, handler, scanner);
}

}  // namespace velorin::workbook::xlsx
