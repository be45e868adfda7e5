// A reader of plain XML markup, token by token, from the rest of a zip part:
// the fast path for the content of an OpenDocument spreadsheet. It takes
// start and end tags with their attributes (references replaced, white space
// in values made blanks, as XML does) and character data (line ends made
// line feeds, references replaced, UTF-8 checked), as expat passes them on.
// Anything else (comments, CDATA sections, processing instructions,
// declarations, names beyond ASCII, damaged markup, a token longer than it
// holds) makes it refuse; the caller then leaves the part to expat.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook/base/limits.h"
#include "platform/workbook/package/markup_tag.h"
#include "platform/workbook/package/zip_package.h"

namespace velorin::workbook::ods {

class MarkupReader {
public:
    // The longest tag the reader takes; a longer one is left to expat.
    static constexpr std::size_t kMaxTokenBytes = kMaxFastTagBytes;
    // The most attributes of one element it takes (a cell has a dozen at most).
    static constexpr std::size_t kMaxAttributes = 32;
    // The deepest nesting it passes over inside an element it skips; deeper
    // is left to expat, which refuses beyond its own bound.
    static constexpr std::size_t kMaxSkipDepth = 4000;

    using Attribute = markup::Attribute;
    using Tag = markup::Tag<kMaxAttributes>;
    enum class Token : std::uint8_t { Start, End, Text, Refused };

    // `first`: the bytes of the part already read, right after the start tag
    // of the element whose content is to be read; the rest comes from `in`.
    MarkupReader(std::string_view first, package::PartInput& in);

    // The next token. Start: tag() holds the tag; End: tag().name the name;
    // Text: text() holds a piece of character data (a long run may come in
    // several pieces). Views are valid until the next call.
    Token next();
    const Tag& tag() const { return tag_; }
    std::string_view text() const { return text_; }
    // After a Start token of a tag that is not empty: reads to its end tag,
    // checking that the markup inside is sound. False when refused.
    bool skipElement();

    // Fast paths for the usual shape of markup, taken only when it is all
    // in what is held; on false nothing was taken and next() reads on.
    // Takes `s` when the bytes held start with it.
    bool literal(std::string_view s);
    // Takes a run of attribute value bytes (printable ASCII but for quotes,
    // '<' and '&') into `value`, then `after`.
    bool valueThen(std::string_view& value, std::string_view after);
    // Where the reader stands, to go back there when a fast path fails
    // part way (valid until next() is called).
    std::size_t mark() const { return pos_; }
    void reset(std::size_t mark) { pos_ = mark; }
    // Takes `open`, a run of plain character data (printable ASCII but for
    // '<', '&' and ']', tabs and line feeds) and `close`, the run into `text`.
    bool plainElement(std::string_view open, std::string_view close, std::string_view& text);

private:
    // How the tag parser reads names and attribute values here: wide scans,
    // and values with references or white space decoded as XML does.
    struct Values;
    Token tagToken();
    Token textToken();
    bool readMore();

    package::PartInput& in_;
    std::vector<char> buf_;  // bytes read and not yet taken: [pos_, len_), then a 0
    std::size_t pos_ = 0, len_ = 0;
    bool eof_ = false;
    Tag tag_;
    std::array<std::string, kMaxAttributes> decoded_;  // values that needed replacing
    std::string text_;
    std::string open_;  // skipElement: the names of the elements open, one after another
    std::vector<std::size_t> openAt_;
};

}  // namespace velorin::workbook::ods
