// The one option menu every drop-down of the window uses: a raised button that
// shows its displayed text beside an indicator and, when pressed, drops the
// list of its choices. Picking an entry, also the one already shown, first sets
// the displayed text to it and then emits picked(). The displayed text can be
// set apart from the choices, the choices can be replaced in place, and an
// empty entry is a choice like any other.
#pragma once

#include <QAbstractButton>
#include <QStringList>

class QMenu;

namespace velorin::app {

class OptionMenu : public QAbstractButton {
    Q_OBJECT
public:
    OptionMenu(const QStringList& choices, QWidget* parent);

    QString displayedText() const { return displayed_; }
    // Shows `text` at once; the width follows it. Emits nothing.
    void setDisplayedText(const QString& text);

    QStringList choices() const;
    // Afterwards the list offers exactly `choices`, in order; the displayed text stays.
    void replaceChoices(const QStringList& choices);

    // The list the button drops; each entry is one of its actions, in order,
    // with the choice itself as the action's data.
    QMenu* dropList() const { return list_; }

    // Tooltips accumulate: all texts attached so far show, one per line, oldest first.
    void addToolTipText(const QString& text);
    QStringList toolTipTexts() const { return tooltips_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // After the displayed text was set to `text`.
    void picked(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void dropDown();
    void pick(const QString& text);

    QMenu* list_;
    QString displayed_;
    QStringList tooltips_;
};

}  // namespace velorin::app
