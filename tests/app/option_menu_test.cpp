// The option menu every drop-down of the window is made of.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTextDocument>

#include "app/option_menu.h"

namespace velorin::app {
namespace {

QAction* entry(const OptionMenu& menu, const QString& text) {
    for (QAction* a : menu.dropList()->actions())
        if (a->data().toString() == text) return a;
    return nullptr;
}

// What the handler saw: the picked text it was given and the displayed text at that moment.
struct Seen {
    QString picked;
    QString displayed;
    bool operator==(const Seen&) const = default;
};

TEST(OptionMenu, EveryPickSetsTheDisplayedTextBeforeTheHandlerRunsAlsoARepeat) {
    QWidget host;
    OptionMenu menu({"", "Data", "Notes"}, &host);
    std::vector<Seen> seen;
    QObject::connect(&menu, &OptionMenu::picked, [&](const QString& t) { seen.push_back({t, menu.displayedText()}); });
    const QStringList picks{"Data", "Data", "", "Notes", "Notes"};
    for (const QString& p : picks) {
        QAction* a = entry(menu, p);
        ASSERT_NE(a, nullptr) << p.toStdString();
        a->trigger();
    }
    std::vector<Seen> expected;
    for (const QString& p : picks) expected.push_back({p, p});
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(menu.displayedText(), QString("Notes"));
}

TEST(OptionMenu, HeaderNamesAreShownAndPickedAsTheyAre) {
    // "&" must not turn into a mnemonic, nor a tab into a shortcut column.
    QWidget host;
    const QStringList names{"R&D", "Q\t(%)", "&&"};
    OptionMenu menu(names, &host);
    EXPECT_EQ(menu.choices(), names);
    QStringList picked;
    QObject::connect(&menu, &OptionMenu::picked, [&](const QString& t) { picked << t; });
    for (const QString& n : names) entry(menu, n)->trigger();
    EXPECT_EQ(picked, names);
    EXPECT_EQ(menu.displayedText(), QString("&&"));
    EXPECT_EQ(entry(menu, "R&D")->text(), QString("R&&D"));
    EXPECT_TRUE(menu.shortcut().isEmpty());
}

TEST(OptionMenu, ReplacingTheChoicesKeepsTheDisplayedTextAndOffersOnlyTheNewList) {
    QWidget host;
    OptionMenu menu({""}, &host);
    menu.setDisplayedText("Quartz");
    menu.replaceChoices({"Q", "F", "L"});
    EXPECT_EQ(menu.choices(), (QStringList{"Q", "F", "L"}));
    EXPECT_EQ(menu.displayedText(), QString("Quartz"));
    EXPECT_EQ(entry(menu, ""), nullptr);

    // The new entries pick and call the handler like the old ones did.
    QStringList picked;
    QObject::connect(&menu, &OptionMenu::picked, [&](const QString& t) { picked << t; });
    entry(menu, "F")->trigger();
    EXPECT_EQ(picked, QStringList{"F"});
    EXPECT_EQ(menu.displayedText(), QString("F"));

    menu.replaceChoices({"F"});  // the text shown may again be one of the choices, or not
    EXPECT_EQ(menu.choices(), QStringList{"F"});
    EXPECT_EQ(menu.displayedText(), QString("F"));
}

TEST(OptionMenu, SettingTheDisplayedTextPicksNothingAndTheWidthFollowsTheText) {
    QWidget host;
    OptionMenu menu({"", "a"}, &host);
    int picks = 0;
    QObject::connect(&menu, &OptionMenu::picked, [&] { ++picks; });
    std::vector<int> widths;
    for (const char* text : {"", "Q", "Quartz", "Quartz + chert, polycrystalline"}) {
        menu.setDisplayedText(text);
        EXPECT_EQ(menu.displayedText(), QString(text));
        EXPECT_EQ(menu.size(), menu.sizeHint());
        widths.push_back(menu.width());
    }
    EXPECT_EQ(picks, 0);
    EXPECT_TRUE(std::is_sorted(widths.begin(), widths.end()));
    EXPECT_LT(widths.front(), widths.back());
    EXPECT_GT(widths.front(), 0);  // the indicator shows even beside an empty text
    EXPECT_EQ(menu.choices(), (QStringList{"", "a"}));
}

TEST(OptionMenu, TooltipsAccumulateOneLinePerTextOldestFirst) {
    QWidget host;
    OptionMenu menu({""}, &host);
    const QString sand = "Quartz at Apex, Feldspar at Left base         and Rockfragments at Right base";
    const QString plut = "Quartz at Apex, Alkali Feldspar at Left base         and Plagioclase Feldpar at Right base";
    menu.addToolTipText(sand);
    EXPECT_EQ(menu.toolTip(), sand);
    menu.addToolTipText(sand);
    menu.addToolTipText(plut);
    EXPECT_EQ(menu.toolTipTexts(), (QStringList{sand, sand, plut}));
    EXPECT_EQ(menu.toolTip(), sand + "\n" + sand + "\n" + plut);
    EXPECT_FALSE(Qt::mightBeRichText(menu.toolTip()));  // shown as typed, the nine blanks kept
}

TEST(OptionMenu, AClickDropsTheListAndAClickOnTheEmptyEntryPicksIt) {
    QWidget host;
    host.resize(300, 200);
    OptionMenu menu({"", "Data"}, &host);
    menu.setDisplayedText("Data");
    menu.move(10, 10);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QStringList picked;
    QObject::connect(&menu, &OptionMenu::picked, [&](const QString& t) { picked << t; });

    QTest::mouseClick(&menu, Qt::LeftButton);
    QMenu* list = menu.dropList();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->actions().size(), 2);

    const QRect row = list->actionGeometry(entry(menu, ""));
    EXPECT_GE(row.height(), menu.fontMetrics().height() / 2) << "the empty entry must be a row one can hit";
    QTest::mouseClick(list, Qt::LeftButton, {}, row.center());
    EXPECT_EQ(picked, QStringList{""});
    EXPECT_EQ(menu.displayedText(), QString());
    EXPECT_FALSE(list->isVisible());
}

}  // namespace
}  // namespace velorin::app
