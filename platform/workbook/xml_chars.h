// Character data as expat passes it on, decoded from the bytes of a part by
// a scanner that reads plain markup in expat's place.
#pragma once

#include <cstddef>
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

}  // namespace velorin::workbook::xml
