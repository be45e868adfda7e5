#include "app/seams.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace velorin::app {

namespace {

// Share of the screen's height a box may take before its text is laid out wider.
constexpr double kMaxScreenHeightShare = 0.9;
// Width added to the text at each widening step.
constexpr int kWidenStep = 100;

// A QMessageBox that stays on the screen: Qt wraps a long message at about
// 500 pixels, which in a large caption font (see myAbt) makes the About box
// taller than the screen, its OK button out of reach. This one widens the
// text until the box fits, as far as the screen's width allows.
class FittingMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label || !screen()) return;
        const QRect room = screen()->availableGeometry();
        // QMessageBox never grows wider than this (its own limit); the text gets what the icon and margins leave.
        const int boxLimit = room.width() <= 1024 ? room.width() : qMin(room.width() - 480, 1000);
        const int widest = boxLimit - (width() - label->width());
        int width = label->width();
        while (height() > room.height() * kMaxScreenHeightShare && width < widest) {
            width = qMin(width + kWidenStep, widest);
            label->setMinimumWidth(width);
            setText(text());  // lays the box out again
        }
    }
};

// Where the toolkit's own settings are sent: a path that is no folder and can
// never be made one, so every read there finds nothing and every write fails.
constexpr const char* kNoSettingsPath = "/dev/null";

// Runs one of the toolkit's file dialogs so that it keeps nothing. Left alone,
// each dialog reads its last folder, history, side bar and view from the
// toolkit's settings files (the user's, under the home folder and shared by
// every program built on the toolkit, and the system's) when it is made, and
// writes them back to the user's when it goes. Before the first dialog the
// toolkit's settings are pointed where nothing can be read or written; the
// dialog then opens with its own defaults, silently. The program itself keeps
// no settings, so nothing else is affected.
template <typename Show>
auto withoutToolkitSettings(Show show) {
    static const bool pointedAway = [] {
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
                QSettings::setPath(format, scope, QString::fromLatin1(kNoSettingsPath));
        return true;
    }();
    (void)pointedAway;
    return show();
}

QMessageBox::StandardButton runBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                   QMessageBox::StandardButtons buttons) {
    FittingMessageBox box(icon, title, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

bool QtSeams::askOkCancel(QWidget* parent, const QString& title, const QString& text) {
    return runBox(parent, QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool QtSeams::askYesNo(QWidget* parent, const QString& title, const QString& text) {
    return runBox(parent, QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtSeams::warn(QWidget* parent, const QString& title, const QString& text) {
    runBox(parent, QMessageBox::Warning, title, text, QMessageBox::Ok);
}

void QtSeams::inform(QWidget* parent, const QString& title, const QString& text) {
    runBox(parent, QMessageBox::Information, title, text, QMessageBox::Ok);
}

QString QtSeams::openFileName(QWidget* parent) {
    // No title, filter or start directory of ours: the dialog's own defaults.
    return withoutToolkitSettings([parent] { return QFileDialog::getOpenFileName(parent); });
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
