// Character data as expat passes it on, decoded from the bytes of a part by
// a scanner that reads plain markup in expat's place.
#pragma once

#include <string>
#include <string_view>

namespace velorin::workbook::xml {

// Appends the character data `raw` (the bytes between two tags) as expat
// would pass it on: line ends normalised, the predefined entities and
// character references replaced. False for anything it does not take for
// certain (other entities, "]]>", bytes that are no XML character), which is
// then left to expat.
bool appendCharacterData(std::string_view raw, std::string& out);

}  // namespace velorin::workbook::xml
