// Writes a figure to a file, choosing the format by the file's extension:
// .png (raster), .svg (QSvgGenerator) or .pdf (QPdfWriter), all at 100 pixels
// per inch, so that a figure looks the same in every format.
#pragma once

#include <QSize>
#include <QString>

namespace velorin::ternary {

class Figure;

// False when the extension is none of the three or the file cannot be written.
bool saveFigure(const Figure& figure, const QString& path, QSize size);

}  // namespace velorin::ternary
