// The record layer of a BIFF stream (.xls): little-endian fields, the BOF
// test, walking the records and reading a record that goes on in CONTINUE
// records. Inline, as the reader calls it for every record and cell.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/workbook/base/workbook_file.h"

namespace velorin::workbook::xls {

using Bytes = std::span<const std::uint8_t>;

// Record types the stream's framing needs.
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kBof = 0x0809;  // the BIFF5/BIFF8 BOF

inline std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline double f64(const std::uint8_t* p) {
    double d;
    std::memcpy(&d, p, sizeof d);  // little-endian IEEE, as on every machine we build for
    return d;
}

// A BOF record of any BIFF version: 0x0009 (BIFF2), 0x0209 (BIFF3), 0x0409
// (BIFF4) or 0x0809 (BIFF5 and BIFF8).
inline bool isAnyBof(std::uint16_t type) {
    return (type & 0xFF) == 0x09 &&
           ((type >> 8) == 0x00 || (type >> 8) == 0x02 || (type >> 8) == 0x04 || (type >> 8) == 0x08);
}

// True when `head` (a file's first bytes) starts with a BOF record: a bare
// BIFF stream outside a compound file, as older Excel versions and some tools
// write.
inline bool startsWithBof(std::span<const std::uint8_t> head) { return head.size() >= 4 && isAnyBof(u16(head.data())); }

struct Record {
    std::uint16_t type = 0;
    Bytes data;
    std::size_t offset = 0;  // of the record header in the stream
};

// Walks the records of the stream from a given offset.
class RecordCursor {
public:
    RecordCursor(Bytes stream, std::size_t pos, const WorkbookFile& file) : stream_(stream), pos_(pos), file_(file) {}

    // False at the end of the stream (fewer than 4 bytes left).
    bool next(Record& r) {
        if (pos_ > stream_.size() || stream_.size() - pos_ < 4) return false;
        const std::uint8_t* h = stream_.data() + pos_;
        std::size_t len = u16(h + 2);
        if (stream_.size() - pos_ - 4 < len) file_.fail("the workbook stream is damaged (a record runs past its end)");
        r.type = u16(h);
        r.offset = pos_;
        r.data = stream_.subspan(pos_ + 4, len);
        pos_ += 4 + len;
        return true;
    }

    // The type of the next record, if a whole one follows.
    std::optional<std::uint16_t> peekType() const {
        if (pos_ > stream_.size() || stream_.size() - pos_ < 4) return std::nullopt;
        const std::uint8_t* h = stream_.data() + pos_;
        if (stream_.size() - pos_ - 4 < u16(h + 2)) return std::nullopt;
        return u16(h);
    }

    // The record's data followed by the data of the CONTINUE records after it.
    std::vector<Bytes> withContinues(const Record& first) {
        std::vector<Bytes> segments{first.data};
        Record r;
        while (peekType() == kContinue && next(r)) segments.push_back(r.data);
        return segments;
    }

private:
    Bytes stream_;
    std::size_t pos_;
    const WorkbookFile& file_;
};

// Reads a record that goes on in CONTINUE records. Plain bytes run straight
// across the joins; the characters of a string that is cut at a join go on
// after an option byte whose bit 0 gives their new width.
class SegmentReader {
public:
    explicit SegmentReader(std::vector<Bytes> segments) : segs_(std::move(segments)) {}

    bool byte(std::uint8_t& v) {
        while (seg_ < segs_.size() && off_ >= segs_[seg_].size()) {
            ++seg_;
            off_ = 0;
        }
        if (seg_ >= segs_.size()) return false;
        v = segs_[seg_][off_++];
        return true;
    }
    bool u16le(std::uint16_t& v) {
        std::uint8_t a, b;
        if (!byte(a) || !byte(b)) return false;
        v = static_cast<std::uint16_t>(a | (b << 8));
        return true;
    }
    bool u32le(std::uint32_t& v) {
        std::uint16_t a, b;
        if (!u16le(a) || !u16le(b)) return false;
        v = a | (static_cast<std::uint32_t>(b) << 16);
        return true;
    }
    bool skip(std::size_t n) {
        while (n > 0) {
            if (seg_ >= segs_.size()) return false;
            std::size_t avail = segs_[seg_].size() - off_;
            std::size_t take = std::min(avail, n);
            off_ += take;
            n -= take;
            if (off_ >= segs_[seg_].size()) {
                ++seg_;
                off_ = 0;
            }
        }
        return true;
    }

    // Appends `count` characters, one or two bytes wide.
    bool chars(std::size_t count, bool wide, std::u16string& out) {
        while (count > 0) {
            if (seg_ >= segs_.size()) return false;
            if (off_ >= segs_[seg_].size()) {
                // The string goes on in the next segment, after its option byte.
                if (++seg_ >= segs_.size()) return false;
                off_ = 0;
                if (segs_[seg_].empty()) continue;
                wide = (segs_[seg_][off_++] & 0x01) != 0;
                continue;
            }
            const std::uint8_t* p = segs_[seg_].data() + off_;
            std::size_t avail = segs_[seg_].size() - off_;
            std::size_t width = wide ? 2 : 1;
            std::size_t n = std::min(count, avail / width);
            if (n == 0) {  // half a character left: damage, go to the next segment
                off_ = segs_[seg_].size();
                continue;
            }
            for (std::size_t i = 0; i < n; ++i)
                out.push_back(wide ? static_cast<char16_t>(u16(p + 2 * i)) : static_cast<char16_t>(p[i]));
            off_ += n * width;
            count -= n;
        }
        return true;
    }

    // A BIFF8 unicode string: character count (one or two bytes), option byte,
    // optional rich-text run count and phonetic size, characters, then the
    // runs and the phonetic data, which are skipped.
    bool unicodeString(bool longCount, std::u16string& units) {
        units.clear();
        std::uint16_t cch = 0;
        if (longCount) {
            if (!u16le(cch)) return false;
        } else {
            std::uint8_t c;
            if (!byte(c)) return false;
            cch = c;
        }
        std::uint8_t options;
        if (!byte(options)) return false;
        std::uint16_t runs = 0;
        std::uint32_t extSize = 0;
        if ((options & 0x08) && !u16le(runs)) return false;
        if ((options & 0x04) && !u32le(extSize)) return false;
        if (!chars(cch, (options & 0x01) != 0, units)) return false;
        if (!skip(std::size_t{runs} * 4)) return false;
        return skip(extSize);
    }

private:
    std::vector<Bytes> segs_;
    std::size_t seg_ = 0;
    std::size_t off_ = 0;
};

}  // namespace velorin::workbook::xls
