#include "platform/workbook/ods/ods_markup.h"

#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/workbook/package/xml_chars.h"

namespace velorin::workbook::ods {

namespace {

using xml::appendReference;
using xml::kMaxReferenceBytes;
using xml::utf8Length;

using namespace xml::bytes;
constexpr std::array<std::uint8_t, 256> kClasses = classes(true);
std::uint8_t classOf(char ch) { return kClasses[static_cast<unsigned char>(ch)]; }

// memcmp(a, b, n) == 0 for the short strings of markup, without a call.
bool sameBytes(const char* a, const char* b, std::size_t n) {
    for (; n >= 8; a += 8, b += 8, n -= 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) return false;
    }
    for (; n > 0; ++a, ++b, --n)
        if (*a != *b) return false;
    return true;
}

// Bytes read past the 0 after the bytes held by the wide scans below, which
// look at 32 bytes at a time; the buffer keeps that many more.
constexpr std::size_t kScanPadding = 32;

#if defined(__SSE2__)
using Bytes = __m128i;
Bytes load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const Bytes*>(p)); }
Bytes same(Bytes v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }
// Signed: a byte of 0x80 or more is below too.
Bytes below(Bytes v, char c) { return _mm_cmplt_epi8(v, _mm_set1_epi8(c)); }
Bytes between(Bytes v, char lo, char hi) {
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(lo - 1))),
                         _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(hi + 1))));
}

// The offset of the first byte at or after `i` that `stop` picks, 32 at a
// time (names and values are mostly shorter, so one round is the rule).
template <class Stop>
std::size_t scan(const char* b, std::size_t i, Stop stop) {
    for (;;) {
        const auto low = static_cast<std::uint32_t>(_mm_movemask_epi8(stop(load(b + i))));
        const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(stop(load(b + i + 16))));
        const std::uint32_t found = low | high << 16;
        if (found != 0) return i + static_cast<std::size_t>(__builtin_ctz(found));
        i += 32;
    }
}
#endif

// The end of a run of name bytes (ASCII letters, digits, ':', '_', '-', '.').
std::size_t nameEnd(const char* b, std::size_t i) {
#if defined(__SSE2__)
    return scan(b, i, [](Bytes v) {
        const Bytes letter = between(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
        const Bytes other = _mm_andnot_si128(same(v, '/'), between(v, '-', ':'));  // - . 0-9 :
        return _mm_xor_si128(_mm_or_si128(_mm_or_si128(letter, other), same(v, '_')), _mm_set1_epi8(-1));
    });
#else
    while (classOf(b[i]) & kName) ++i;
    return i;
#endif
}

// The end of a run of attribute value bytes taken as they are.
std::size_t valueEnd(const char* b, std::size_t i) {
#if defined(__SSE2__)
    return scan(b, i, [](Bytes v) {
        const Bytes quotes = _mm_or_si128(same(v, '"'), same(v, '\''));
        const Bytes marks = _mm_or_si128(same(v, '<'), same(v, '&'));
        return _mm_or_si128(_mm_or_si128(below(v, 0x20), same(v, 0x7F)), _mm_or_si128(quotes, marks));
    });
#else
    while (classOf(b[i]) & kValue) ++i;
    return i;
#endif
}

// The end of a run of character data bytes taken as they are.
std::size_t plainEnd(const char* b, std::size_t i) {
#if defined(__SSE2__)
    return scan(b, i, [](Bytes v) {
        const Bytes control = _mm_andnot_si128(_mm_or_si128(same(v, '\t'), same(v, '\n')), below(v, 0x20));
        const Bytes marks = _mm_or_si128(_mm_or_si128(same(v, '<'), same(v, '&')), same(v, ']'));
        return _mm_or_si128(_mm_or_si128(control, same(v, 0x7F)), marks);
    });
#else
    while (classOf(b[i]) & kPlain) ++i;
    return i;
#endif
}

}  // namespace

MarkupReader::MarkupReader(std::string_view first, package::PartInput& in) : in_(in) {
    buf_.resize(first.size() + package::PartInput::kChunkBytes + 1 + kScanPadding);
    std::memcpy(buf_.data(), first.data(), first.size());
    len_ = first.size();
    buf_[len_] = '\0';
}

bool MarkupReader::readMore() {
    if (eof_) return false;
    std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
    len_ -= pos_;
    pos_ = 0;
    if (buf_.size() < len_ + package::PartInput::kChunkBytes + 1 + kScanPadding)
        buf_.resize(len_ + package::PartInput::kChunkBytes + 1 + kScanPadding);
    const std::size_t n = in_.read(buf_.data() + len_);
    if (n == 0) eof_ = true;
    len_ += n;
    buf_[len_] = '\0';
    return n > 0;
}

struct MarkupReader::Values {
    MarkupReader& reader;

    static std::size_t nameEnd(const char* b, std::size_t i) { return ods::nameEnd(b, i); }

    // The value from `i` to the closing `quote` into `out`, decoded into the
    // reader's own string for attribute `index` when it holds references or
    // white space to replace; `i` ends after the quote.
    __attribute__((always_inline)) markup::Got value(const char* b, std::size_t n, std::size_t& i, char quote,
                                                     std::size_t index, std::string_view& out) {
        using markup::Got;
        std::size_t j = valueEnd(b, i);
        if (j == n) return Got::More;
        if (b[j] == quote) {
            out = std::string_view(b + i, j - i);
            i = j + 1;
            return Got::Tag;
        }
        const void* found = std::memchr(b + j, quote, n - j);
        if (!found) return Got::More;
        const auto q = static_cast<std::size_t>(static_cast<const char*>(found) - b);
        std::string& decoded = reader.decoded_[index];
        decoded.assign(b + i, j - i);
        while (j < q) {
            const auto c = static_cast<unsigned char>(b[j]);
            if ((classOf(b[j]) & kValue) || c == '"' || c == '\'') {
                decoded.push_back(static_cast<char>(c));
                ++j;
            } else if (c == '\t' || c == '\n' || c == '\r') {
                decoded.push_back(' ');  // a line end (CR LF, CR or LF) is one blank
                j += c == '\r' && j + 1 < q && b[j + 1] == '\n' ? 2 : 1;
            } else if (c == '&') {
                const void* semi = std::memchr(b + j, ';', std::min(q - j, kMaxReferenceBytes + 2));
                if (!semi) return Got::Refused;
                const auto end = static_cast<std::size_t>(static_cast<const char*>(semi) - b);
                if (!appendReference(std::string_view(b + j + 1, end - j - 1), decoded)) return Got::Refused;
                j = end + 1;
            } else if (c >= 0x80) {
                const std::size_t len = utf8Length(std::string_view(b + j, q - j));
                if (len == 0) return Got::Refused;
                decoded.append(b + j, len);
                j += len;
            } else {
                return Got::Refused;  // '<' or a control character
            }
        }
        out = decoded;
        i = q + 1;
        return Got::Tag;
    }
};

MarkupReader::Token MarkupReader::next() {
    if (pos_ == len_ && !readMore()) return Token::Refused;  // the part ends inside an element
    return buf_[pos_] == '<' ? tagToken() : textToken();
}

MarkupReader::Token MarkupReader::tagToken() {
    for (;;) {
        std::size_t next = 0;
        Values values{*this};
        const markup::Got got = markup::parseTag(buf_.data(), len_, pos_, tag_, next, values);
        if (got == markup::Got::Tag) {
            pos_ = next;
            return tag_.end ? Token::End : Token::Start;
        }
        if (got == markup::Got::Refused || len_ - pos_ > kMaxTokenBytes || !readMore()) return Token::Refused;
    }
}

MarkupReader::Token MarkupReader::textToken() {
    text_.clear();
    for (;;) {
        const char* b = buf_.data();
        std::size_t i = pos_;
        for (;;) {
            const std::size_t from = i;
            i = plainEnd(b, i);
            text_.append(b + from, i - from);
            if (i == len_) break;
            const auto c = static_cast<unsigned char>(b[i]);
            const std::size_t held = len_ - i;
            if (c == '<') break;
            if (c == '&') {
                const void* semi = std::memchr(b + i, ';', std::min(held, kMaxReferenceBytes + 2));
                if (!semi && held < kMaxReferenceBytes + 2 && !eof_) break;  // cut off: read on
                const auto end = semi ? static_cast<std::size_t>(static_cast<const char*>(semi) - b) : 0;
                if (!semi || !appendReference(std::string_view(b + i + 1, end - i - 1), text_)) return Token::Refused;
                i = end + 1;
            } else if (c == '\r') {
                if (held == 1 && !eof_) break;
                text_.push_back('\n');
                i += held > 1 && b[i + 1] == '\n' ? 2 : 1;
            } else if (c == ']') {
                if (held < 3 && !eof_) break;
                if (held >= 3 && b[i + 1] == ']' && b[i + 2] == '>') return Token::Refused;
                text_.push_back(']');
                ++i;
            } else if (c >= 0x80) {
                const std::size_t n = utf8Length(std::string_view(b + i, held));
                if (n == 0 && held < 4 && !eof_) break;
                if (n == 0) return Token::Refused;
                text_.append(b + i, n);
                i += n;
            } else {
                return Token::Refused;  // a control character
            }
        }
        const bool took = i != pos_;
        pos_ = i;
        if (took) return Token::Text;
        if (!readMore()) return Token::Refused;
    }
}

bool MarkupReader::literal(std::string_view s) {
    if (len_ - pos_ < s.size() || !sameBytes(buf_.data() + pos_, s.data(), s.size())) return false;
    pos_ += s.size();
    return true;
}

bool MarkupReader::valueThen(std::string_view& value, std::string_view after) {
    const char* b = buf_.data();
    const std::size_t end = valueEnd(b, pos_);
    if (len_ - end < after.size() || !sameBytes(b + end, after.data(), after.size())) return false;
    value = std::string_view(b + pos_, end - pos_);
    pos_ = end + after.size();
    return true;
}

bool MarkupReader::plainElement(std::string_view open, std::string_view close, std::string_view& text) {
    const char* b = buf_.data();
    if (len_ - pos_ < open.size() || !sameBytes(b + pos_, open.data(), open.size())) return false;
    std::size_t i = pos_ + open.size();
    const std::size_t from = i;
    i = plainEnd(b, i);
    if (len_ - i < close.size() || !sameBytes(b + i, close.data(), close.size())) return false;
    text = std::string_view(b + from, i - from);
    pos_ = i + close.size();
    return true;
}

bool MarkupReader::skipElement() {
    open_.assign(tag_.name);
    openAt_.assign(1, 0);
    while (!openAt_.empty()) {
        switch (next()) {
        case Token::Start:
            if (tag_.empty) break;
            if (openAt_.size() >= kMaxSkipDepth) return false;
            openAt_.push_back(open_.size());
            open_.append(tag_.name);
            break;
        case Token::End:
            if (std::string_view(open_).substr(openAt_.back()) != tag_.name) return false;
            open_.resize(openAt_.back());
            openAt_.pop_back();
            break;
        case Token::Text: break;
        case Token::Refused: return false;
        }
    }
    return true;
}

}  // namespace velorin::workbook::ods
