// The bounds every format's reader shares, written once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velorin::workbook {

// The most rows and columns a sheet can have (row 1,048,576, column XFD), as
// in the spreadsheet programs; writers repeat empty rows and columns up to
// these ends, and a cell beyond them is not read.
inline constexpr std::uint32_t kMaxSheetRows = 1048576;
inline constexpr std::uint32_t kMaxSheetColumns = 16384;

// The most bytes of one cell's text (a shared string, a cell's own value, a
// field of delimited text): a cell holds at most 32,767 characters in the
// spreadsheet programs, and a few writers go far beyond, but not this far.
inline constexpr std::uint64_t kMaxCellTextBytes = std::uint64_t{16} << 20;

// The longest tag the fast markup parsers take; a longer one is left to
// expat, whose own bound then applies.
inline constexpr std::size_t kMaxFastTagBytes = std::size_t{1} << 20;

}  // namespace velorin::workbook
