// One start or end tag of plain XML markup, parsed in place from the bytes a
// fast scanner holds of a part: the parser both hand-written scanners (the
// .xlsx sheet data and the OpenDocument content) read their tags with. It
// takes ASCII names, attributes in either quotes and white space as XML
// does; it refuses '!' and '?' (comments, CDATA, declarations, processing
// instructions), duplicate attributes (expat's error), more attributes than
// the tag holds, and whatever the scanner's attribute values refuse; the
// scanner then leaves the part to expat.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/workbook/package/xml_chars.h"

namespace velorin::workbook::markup {

struct Attribute {
    std::string_view name, value;
};

// A tag of at most N attributes; its views point into the bytes held.
template <std::size_t N>
struct Tag {
    std::string_view name;
    bool end = false;    // </name>
    bool empty = false;  // <name/>
    std::array<Attribute, N> atts;
    std::size_t count = 0;

    // The value of the attribute called `name` (prefix included), or null.
    const std::string_view* find(std::string_view attName) const {
        for (std::size_t i = 0; i < count; ++i)
            if (atts[i].name == attName) return &atts[i].value;
        return nullptr;
    }
    // True when an attribute declares a namespace (xmlns, xmlns:p).
    bool declaresNamespace() const {
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view n = atts[i].name;
            if (n.starts_with("xmlns") && (n.size() == 5 || n[5] == ':')) return true;
        }
        return false;
    }
};

// What parsing the bytes held gave: a whole tag, a tag that runs past them
// (read more and parse again), or markup the scanner does not take.
enum class Got : std::uint8_t { Tag, More, Refused };

inline constexpr std::array<std::uint8_t, 256> kTagClasses = xml::bytes::classes(false);
// The bytes held end with a '\0', in no class, which ends every run.
inline std::uint8_t tagClassOf(char ch) { return kTagClasses[static_cast<unsigned char>(ch)]; }

// Equal names, compared in line (markup names are short).
inline bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Attribute values taken only as they are written (printable ASCII but for
// quotes, '<' and '&'): a value with a reference, a tab or a line end, or a
// byte beyond ASCII, is refused. Names are read byte by byte.
struct PlainValues {
    static std::size_t nameEnd(const char* b, std::size_t i) {
        while (tagClassOf(b[i]) & xml::bytes::kName) ++i;
        return i;
    }
    // The value from `i` to the closing `quote`; `i` ends after the quote.
    static Got value(const char* b, std::size_t n, std::size_t& i, char quote, std::size_t /*index*/,
                     std::string_view& out) {
        const std::size_t from = i;
        while (tagClassOf(b[i]) & xml::bytes::kValue) ++i;
        if (i == n) return Got::More;
        if (b[i] != quote) return Got::Refused;
        out = std::string_view(b + from, i - from);
        ++i;
        return Got::Tag;
    }
};

// Parses the tag at b[pos] ('<') of the `n` bytes held (a '\0' after them);
// `next` is the offset after its '>'. `values` reads names' ends and
// attribute values: nameEnd(b, i) and value(b, n, i, quote, index, out), as
// PlainValues does.
template <std::size_t N, class Values>
inline Got parseTag(const char* b, std::size_t n, std::size_t pos, Tag<N>& t, std::size_t& next, Values& values) {
    using namespace xml::bytes;
    std::size_t i = pos + 1;
    t.count = 0;
    t.end = t.empty = false;
    if (i < n && b[i] == '/') {
        t.end = true;
        ++i;
    }
    if (i == n) return Got::More;
    if (!(tagClassOf(b[i]) & kNameStart)) return Got::Refused;  // comments, declarations, instructions
    const std::size_t nameFrom = i;
    i = values.nameEnd(b, i);
    t.name = std::string_view(b + nameFrom, i - nameFrom);
    for (;;) {
        const std::size_t spaceFrom = i;
        if (b[i] == ' ') ++i;  // the usual single blank
        while (tagClassOf(b[i]) & kSpace) ++i;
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
        if (i == spaceFrom || t.end || !(tagClassOf(b[i]) & kNameStart)) return Got::Refused;
        const std::size_t attFrom = i;
        i = values.nameEnd(b, i);
        const std::string_view name(b + attFrom, i - attFrom);
        while (tagClassOf(b[i]) & kSpace) ++i;
        if (i == n) return Got::More;
        if (b[i] != '=') return Got::Refused;
        ++i;
        while (tagClassOf(b[i]) & kSpace) ++i;
        if (i == n) return Got::More;
        const char quote = b[i];
        if ((quote != '"' && quote != '\'') || t.count == N) return Got::Refused;
        ++i;
        for (std::size_t k = 0; k < t.count; ++k)
            if (sameName(t.atts[k].name, name)) return Got::Refused;  // expat's error
        t.atts[t.count].name = name;
        const Got got = values.value(b, n, i, quote, t.count, t.atts[t.count].value);
        if (got != Got::Tag) return got;
        ++t.count;
    }
}

}  // namespace velorin::workbook::markup
