// The PNG of a rendered figure, written by hand: an opaque image as 8-bit RGB,
// its resolution, its rows unfiltered and compressed in one go by libdeflate.
// A figure is mostly flat colour, where unfiltered rows compress best; the
// toolkit's own writer tries every filter on every row and looks up its image
// plug-ins first, which costs three times as long for the same pixels.
#pragma once

#include <QByteArray>
#include <QImage>

namespace velorin::ternary {

// The PNG file of `image` (any format; taken as opaque, as the figure's
// renders are): IHDR, pHYs when the image has a resolution, one IDAT, IEND.
// The rows are laid out in the image's own memory, so hand it over
// (std::move) when it is not needed afterwards; a shared image is copied
// first. Empty for a null image, or when the image is too large to compress
// in memory.
QByteArray pngOf(QImage image);

}  // namespace velorin::ternary
