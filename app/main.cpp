// Velorin: plots the rows of a worksheet on a ternary diagram.
#include <QApplication>
#include <QDir>
#include <clocale>
#include <iostream>

#include "app/seams.h"
#include "app/startup.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Qt adopts the user's locale for the C library; numbers read and written
    // by the program always use a decimal point, whatever the desktop's language.
    std::setlocale(LC_NUMERIC, "C");
    velorin::app::QtSeams seams;
    QString error;
    // Everything but the event loop; the icon comes from the current working directory only.
    const auto win = velorin::app::startUp(seams, QDir::currentPath(), &error);
    if (!win) {
        std::cerr << "velorin: cannot load the icon " << error.toStdString() << std::endl;
        return 1;
    }
    // The window shows once the loop runs; the process ends inside myQuit or myExit.
    win->show();
    return app.exec();
}
