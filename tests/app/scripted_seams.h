// A Seams that answers from a script and records every call, so the window's
// tests never wait on a box, a dialog or the end of the process.
#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <vector>

#include "app/seams.h"

namespace velorin::app::testing {

class ScriptedSeams : public Seams {
public:
    enum class Kind { OkCancel, YesNo, Warn, Inform, OpenFile, SaveFile, CopyImage, CopyText };
    struct Call {
        Kind kind;
        QString title;
        QString text;       // the save dialog's filters joined by ";;"; the text copied
        QImage image = {};  // the image copied
    };
    struct Exit {
        int status;
        bool windowVisible;  // was the window still on screen when the process ended?
    };

    std::vector<Call> calls;
    std::vector<Exit> exits;
    std::deque<bool> answers;            // for the two questions; an empty queue answers no
    std::deque<QString> fileNames;       // for the open-file dialog; empty queue = cancel
    std::deque<SaveChoice> saveChoices;  // for the save-file dialog; empty queue = cancel
    QPointer<QWidget> window;            // whose visibility exitProcess records

    bool askOkCancel(QWidget*, const QString& title, const QString& text) override {
        calls.push_back({Kind::OkCancel, title, text});
        return next();
    }
    bool askYesNo(QWidget*, const QString& title, const QString& text) override {
        calls.push_back({Kind::YesNo, title, text});
        return next();
    }
    void warn(QWidget*, const QString& title, const QString& text) override {
        calls.push_back({Kind::Warn, title, text});
    }
    void inform(QWidget*, const QString& title, const QString& text) override {
        calls.push_back({Kind::Inform, title, text});
    }
    QString openFileName(QWidget*) override {
        calls.push_back({Kind::OpenFile, {}, {}});
        if (fileNames.empty()) return {};
        QString f = fileNames.front();
        fileNames.pop_front();
        return f;
    }
    SaveChoice saveFileName(QWidget*, const QString& title, const QStringList& filters) override {
        calls.push_back({Kind::SaveFile, title, filters.join(";;")});
        if (saveChoices.empty()) return {};
        SaveChoice c = saveChoices.front();
        saveChoices.pop_front();
        return c;
    }
    void copyImage(const QImage& image) override { calls.push_back({Kind::CopyImage, {}, {}, image}); }
    void copyText(const QString& text) override { calls.push_back({Kind::CopyText, {}, text}); }
    void exitProcess(int status) override { exits.push_back({status, window && window->isVisible()}); }

private:
    bool next() {
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

}  // namespace velorin::app::testing

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "app/option_menu.h"
#include "app/startup.h"

namespace velorin::app::testing {

// The window as start-up builds it (icon from the repository root), shown,
// with its echo and diagnostics captured.
struct ShownWindow {
    ScriptedSeams seams;
    std::ostringstream out, err;
    std::unique_ptr<MainWindow> win;

    ShownWindow() {
        QString error;
        win = startUp(seams, VELORIN_SOURCE_DIR, &error, out, err);
        if (!win) throw std::runtime_error("start-up failed: " + error.toStdString());
        seams.window = win.get();
        win->show();
        QApplication::processEvents();
    }
};

// Picks `entry` from the menu's own drop list, as a click on it would.
// False when the menu offers no such entry.
inline bool pick(OptionMenu* menu, const QString& entry) {
    for (QAction* action : menu->dropList()->actions()) {
        if (action->data().toString() == entry) {
            action->trigger();
            QApplication::processEvents();
            return true;
        }
    }
    return false;
}

}  // namespace velorin::app::testing
