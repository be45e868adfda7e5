#include "app/seams.h"

#include <QFileDialog>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace velorin::app {

namespace {

QMessageBox::StandardButton runBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                   const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

bool QtSeams::askOkCancel(QWidget* parent, const QString& title, const QString& text) {
    return runBox(parent, QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

bool QtSeams::askYesNo(QWidget* parent, const QString& title, const QString& text) {
    return runBox(parent, QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void QtSeams::warn(QWidget* parent, const QString& title, const QString& text) {
    runBox(parent, QMessageBox::Warning, title, text, QMessageBox::Ok);
}

void QtSeams::inform(QWidget* parent, const QString& title, const QString& text) {
    runBox(parent, QMessageBox::Information, title, text, QMessageBox::Ok);
}

QString QtSeams::openFileName(QWidget* parent) {
    // No title, filter or start directory of ours: the dialog's own defaults.
    return QFileDialog::getOpenFileName(parent);
}

void QtSeams::exitProcess(int status) {
    // Echoed diagram types may still sit in the buffers; write them out, then
    // end at once: no further handler, no destructors, nothing saved.
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace velorin::app
