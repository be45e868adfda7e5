#include "app/startup.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImageReader>

namespace velorin::app {

QString iconPath(const QString& workingDir) {
    QString path = QDir(workingDir).absoluteFilePath(QString::fromLatin1(kIconFileName));
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

bool setDefaultIcon(const QString& path, QString* error) {
    // QIcon loads lazily and silently; read the file first so a missing or
    // broken icon is told at once.
    QImageReader reader(path);
    if (reader.read().isNull()) {
        if (error) *error = path + ": " + reader.errorString();
        return false;
    }
    const QIcon icon(path);
    if (icon.isNull() || icon.availableSizes().isEmpty()) {
        if (error) *error = path + ": not an icon";
        return false;
    }
    QApplication::setWindowIcon(icon);
    return true;
}

std::unique_ptr<MainWindow> startUp(Seams& seams, const QString& workingDir, QString* error, std::ostream& out,
                                    std::ostream& err) {
    auto win = std::make_unique<MainWindow>(seams, out, err);          // 1
    win->setClientSize(layout::w, layout::h);                          // 2
    win->setWindowTitle("Velorin ");                                   // 3
    if (!setDefaultIcon(iconPath(workingDir), error)) return nullptr;  // 4
    win->placeLabels();                                                // 5
    win->placePlotArea();                                              // 6
    win->createMenuChoices();                                          // 7
    win->hookClose();                                                  // 8
    win->placeControls();                                              // 9
    win->buildMenuBar();                                               // 10
    win->bindShortcuts();                                              // 11
    win->attachMenuBar();                                              // 12
    return win;
}

}  // namespace velorin::app
