// Writes a figure to a file or an image: PNG (raster), SVG (QSvgGenerator)
// or PDF (QPdfWriter). The figure is laid out at a size in pixels at 100
// pixels per inch, the size it has on screen, and drawn at that size in
// inches: SVG and PDF as vectors with real text, PNG at a resolution of the
// caller's choice, so that texts and markers keep their sizes in points in
// every format and the file looks like the figure on screen.
//
// A file is written through files::SaveFile (platform/files/save_file.h): to
// a fresh temporary file beside it, renamed over the named one only once
// complete, so a failure leaves any earlier file as it was and no part of the
// new one behind; a name that is a symbolic link has the file it leads to
// replaced.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace velorin::ternary {

class Figure;

enum class FileFormat { Png, Svg, Pdf };

// The format that a file name's extension names, in any case ("x.PNG"), or
// none for any other extension and for none.
std::optional<FileFormat> formatOfName(const QString& path);

// The figure laid out at `size` (pixels at 100 per inch) and drawn at
// `pixelsPerInch`: size * pixelsPerInch / 100 pixels, on white, tagged with
// that resolution.
QImage renderAtResolution(const Figure& figure, QSize size, double pixelsPerInch);

// Writes the figure laid out at `size` to `path` in `format`, the PNG at
// `pixelsPerInch`. Returns an empty text on success, else the cause of the
// failure ("Permission denied"); the file is then left as it was.
// The path is taken as the system's bytes (QFile::encodeName of a shown
// name), so that a name that is not UTF-8 is written exactly as given.
// `progress`, when given, is told how far the work is (0 to 1) at the start,
// when the picture is drawn and as the file is written; when it answers
// false the save stops, the file is left as it was and the cause says
// "cancelled".
using SaveProgress = std::function<bool(double fraction)>;
QString writeFigure(const Figure& figure, const std::string& path, FileFormat format, QSize size, double pixelsPerInch,
                    const SaveProgress& progress = {});
QString writeFigure(const Figure& figure, const QString& path, FileFormat format, QSize size, double pixelsPerInch,
                    const SaveProgress& progress = {});

// The format by the file's extension, everything at 100 pixels per inch.
// False when the extension is none of the three or the file cannot be written.
bool saveFigure(const Figure& figure, const QString& path, QSize size);

}  // namespace velorin::ternary
