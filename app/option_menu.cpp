#include "app/option_menu.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <qdrawutil.h>

namespace velorin::app {

namespace {
// Inside the bevel: room between the bevel and the text, left, right, above and below.
constexpr int kPadX = 6;
constexpr int kPadY = 3;
// The indicator: a small raised bar right of the text, as option menus draw it.
constexpr int kIndicatorWidth = 12;
constexpr int kIndicatorHeight = 6;
constexpr int kIndicatorGap = 8;  // between the text and the indicator
constexpr int kBevel = 2;         // width of the raised edge
}  // namespace

OptionMenu::OptionMenu(const QStringList& choices, QWidget* parent) : QAbstractButton(parent), list_(new QMenu(this)) {
    // Pressing the menu does not steal the keyboard focus from the entry.
    setFocusPolicy(Qt::TabFocus);
    replaceChoices(choices);
    connect(this, &QAbstractButton::pressed, this, &OptionMenu::dropDown);
    adjustSize();
}

void OptionMenu::setDisplayedText(const QString& text) {
    // Kept apart from the button's own text, which would take an "&" in a
    // header name for a keyboard mnemonic.
    displayed_ = text;
    setAccessibleName(text);
    adjustSize();
    update();
}

QStringList OptionMenu::choices() const {
    QStringList out;
    for (const QAction* action : list_->actions()) out << action->data().toString();
    return out;
}

void OptionMenu::replaceChoices(const QStringList& choices) {
    list_->clear();
    for (const QString& choice : choices) {
        // The list shows every character as it is: "&" would mark a mnemonic
        // and a tab would start a shortcut text.
        QString shown = choice;
        shown.replace(QLatin1Char('&'), QStringLiteral("&&")).replace(QLatin1Char('\t'), QLatin1Char(' '));
        QAction* action = list_->addAction(shown);
        action->setData(choice);
        connect(action, &QAction::triggered, this, [this, choice] { pick(choice); });
    }
}

void OptionMenu::addToolTipText(const QString& text) {
    tooltips_ << text;
    setToolTip(tooltips_.join(QLatin1Char('\n')));
}

void OptionMenu::pick(const QString& text) {
    setDisplayedText(text);
    emit picked(text);
}

void OptionMenu::dropDown() {
    // popup() returns at once; a pick arrives through the action's signal.
    list_->setMinimumWidth(width());
    list_->popup(mapToGlobal(QPoint(0, height())));
    setDown(false);
}

QSize OptionMenu::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const int w = kBevel + kPadX + fm.horizontalAdvance(displayed_) + kIndicatorGap + kIndicatorWidth + kPadX + kBevel;
    const int h = kBevel + kPadY + fm.height() + kPadY + kBevel;
    return {w, h};
}

void OptionMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect r = rect();
    p.fillRect(r, pal.button());
    qDrawShadePanel(&p, r, pal, isDown(), kBevel);

    const QRect textRect(kBevel + kPadX, kBevel + kPadY, fontMetrics().horizontalAdvance(displayed_),
                         r.height() - 2 * (kBevel + kPadY));
    p.setPen(pal.buttonText().color());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, displayed_);

    const QRect indicator(r.width() - kBevel - kPadX - kIndicatorWidth, (r.height() - kIndicatorHeight) / 2,
                          kIndicatorWidth, kIndicatorHeight);
    qDrawShadePanel(&p, indicator, pal, false, 1, &pal.button());
}

}  // namespace velorin::app
