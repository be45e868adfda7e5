// Start-up: the main window built in the order the program has always built
// it. main() runs these steps and then the event loop; tests run the same
// steps without the loop.
#pragma once

#include <QString>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>

#include "app/main_window.h"

namespace velorin::app {

// The name of the icon file, looked up in the current working directory only.
inline constexpr const char* kIconFileName = "Velorin.ico";

// "Velorin.ico" made absolute against `workingDir`, every backslash turned
// into a forward slash.
QString iconPath(const QString& workingDir);

// The folder where the installed program keeps its icon and example
// workbooks, and where its desktop launcher starts it.
QString installedDataDir();

// The line start-up writes to standard error when the icon can't be loaded:
// "velorin: cannot load the icon <error>", then where the installed icon lies
// and how the launcher starts the program there.
QString iconDiagnostic(const QString& error);

// Loads the icon at `path` and makes it the default icon of every top-level
// window. On failure returns false and says why in `error`; nothing is set.
bool setDefaultIcon(const QString& path, QString* error);

// Start-up up to the event loop, with the icon looked up in `workingDir` and
// the template files read from `templateFolder` (none where it is empty; the
// program passes diagram::userTemplateFolder()), one line on `err` for each
// file refused. Returns the window, not yet shown, or nullptr with the reason
// in `error` when the icon can't be loaded (no later step runs then).
std::unique_ptr<MainWindow> startUp(Seams& seams, const QString& workingDir, QString* error,
                                    std::ostream& out = std::cout, std::ostream& err = std::cerr,
                                    const std::string& templateFolder = {});

}  // namespace velorin::app
