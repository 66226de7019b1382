// The colour palette and the pen picker: what a choice emits, marks and logs.
#include "core/BuiltinSettings.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "whiteboard/PenButton.h"
#include "whiteboard/WidgetColorPallet.h"
#include "whiteboard/WidgetPens.h"
#include "widgets/ColorButton.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>

using pelto::test::ActionEventLogFiles;
using pelto::test::MessageCapture;

namespace {

// The colour number of the roster and the messages: red in the low byte, then green, blue, alpha.
double colorNumber(QRgb rgb, int alpha)
{
    // Brown be4614 with alpha 80 gives 0x801446be. The parts are widened to quint32 before the
    // shift, since an alpha of 0x80 or more moved up by 24 bits does not fit a signed int. A
    // double holds each 32-bit value exactly, so nothing is lost in the conversion.
    return double(
        (quint32(alpha) << 24) | (quint32(qBlue(rgb)) << 16) | (quint32(qGreen(rgb)) << 8) | quint32(qRed(rgb)));
}

// Asks for both the flag and the picture, so a button whose flag changed without a new style sheet
// does not pass. In border-image order, top, right, bottom, left, the ending cuts 80 from the left
// side only.
bool showsSelected(const ColorButton *button)
{
    return button->isSelected() && button->styleSheet().endsWith(QStringLiteral(") 0 0 0 80 repeat"));
}

} // namespace

// Drives the two pickers through their buttons and slots and compares what they emit, how their
// buttons look and what reaches the action log. Signal spies are set up after the preparing calls,
// so they count only the step under test. The pen tests first choose a role through useRole(), and
// cleanup() takes that choice back after each test and each data row.
class TestColorPallet : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void setDefaultColor_data();
    void setDefaultColor();
    void changePalletTypeKeepsTheSecondPalette();
    void clickSelectsLogsAndHides();
    void selectedIndexOutOfRangeIsIgnored();
    void titleIsTranslated();

    void penButtons_data();
    void penButtons();
    void selectPenTypeFalseMarksTheCurveSilently();
    void picturesResolve();

private:
    void useRole(bool student);

    QTemporaryDir m_tmp;
};

void TestColorPallet::cleanup()
{
    setBuiltinSettingsFileForTesting(QString());
}

// Writes a settings file that names the role and makes the program read its built-in settings from
// it. Each role has its own file name in m_tmp, and a later call writes the file anew.
void TestColorPallet::useRole(bool student)
{
    const QString path = m_tmp.filePath(student ? QStringLiteral("student.ini") : QStringLiteral("teacher.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("[EnvConfig]\nrole=%1\nenv=master\n")
                   .arg(student ? QStringLiteral("student") : QStringLiteral("teacher"))
                   .toUtf8());
    // Closed before the path is handed over, so the buffered text is on the disk when the settings
    // are read.
    file.close();
    setBuiltinSettingsFileForTesting(path);
}

// A number counts as a palette colour only when all 32 bits match, alpha included; otherwise index
// 0 is chosen. The text column is the colour read from the number, which may differ from the
// colour at the index: brown with alpha 80 logs 80be4614 and still selects entry 0.
void TestColorPallet::setDefaultColor_data()
{
    QTest::addColumn<int>("paletteType");
    QTest::addColumn<double>("number");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");

    const QRgb brown = qRgb(0xbe, 0x46, 0x14);
    // Each part of the text is two characters wide and filled with a blank, so alpha ff, red 0,
    // green 0, blue ff reads "ff 0 0ff".
    QTest::newRow("0 is opaque blue, in no palette") << 1 << 0.0 << 0 << QStringLiteral("ff 0 0ff");
    QTest::newRow("brown with another alpha") << 1 << colorNumber(brown, 0x80) << 0 << QStringLiteral("80be4614");
    QTest::newRow("opaque brown") << 1 << colorNumber(brown, 0xff) << 1 << QStringLiteral("ffbe4614");
    // Opaque brown is 0xff1446be, or 4279518910. Less 2 to the power of 32 that is -15448386, the
    // same 32 bits read as a signed number, and it must find the same entry.
    QTest::newRow("opaque brown written signed")
        << 1 << colorNumber(brown, 0xff) - 4294967296.0 << 1 << QStringLiteral("ffbe4614");
    QTest::newRow("opaque white") << 1 << colorNumber(qRgb(255, 255, 255), 0xff) << 11 << QStringLiteral("ffffffff");
    QTest::newRow("second palette, its fourth colour")
        << 2 << colorNumber(qRgb(0x83, 0x38, 0xec), 0xff) << 3 << QStringLiteral("ff8338ec");
    // Only the current palette is searched: brown is entry 1 of the first palette but has no match
    // in the second.
    QTest::newRow("second palette, a first-palette colour")
        << 2 << colorNumber(brown, 0xff) << 0 << QStringLiteral("ffbe4614");
    // Too large for 32 bits, so it is treated like 0 and not cut down to its low bits.
    QTest::newRow("not a colour number") << 1 << 1e12 << 0 << QStringLiteral("ff 0 0ff");
}

void TestColorPallet::setDefaultColor()
{
    QFETCH(int, paletteType);
    QFETCH(double, number);
    QFETCH(int, index);
    QFETCH(QString, text);

    WidgetColorPallet pallet;
    // Before the spies, so that nothing the change of palette emits is counted.
    pallet.changePalletType(paletteType);
    QSignalSpy colors(&pallet, &WidgetColorPallet::getColor);
    QSignalSpy indexes(&pallet, &WidgetColorPallet::signal_getColorIndex);
    MessageCapture capture;

    pallet.setDefaultColor(number);

    QCOMPARE(colors.count(), 1);
    QCOMPARE(indexes.count(), 1);
    QCOMPARE(indexes.at(0).at(0).toInt(), index);
    // The colour sent out is the entry at the chosen index and not the number passed in, so
    // listeners get a palette colour even when nothing matched.
    QCOMPARE(colors.at(0).at(0).value<QColor>().rgba(), WidgetColorPallet::entry(paletteType, index).color);
    QVERIFY2(capture.hasMessage(
                 QtInfoMsg, QStringLiteral("set_default_color, value:%1, color index:%2").arg(text).arg(index)),
        qPrintable(capture.text()));
    const QList<ColorButton *> buttons = pallet.colorButtons();
    QCOMPARE(buttons.size(), 12);
    // All twelve are looked at, so a mark left behind on another button fails as well.
    for (const ColorButton *button : buttons)
        QCOMPARE(showsSelected(button), button->index() == index);
}

void TestColorPallet::changePalletTypeKeepsTheSecondPalette()
{
    WidgetColorPallet pallet;
    QCOMPARE(pallet.colorButtons().at(5)->color().rgba(), qRgb(0x1e, 0x65, 0xf2));

    pallet.changePalletType(2);
    pallet.setSelectedIndex(4);
    // Once the second palette is in, asking for the first changes nothing: the type, the colours
    // and the selected entry 4 all stay.
    pallet.changePalletType(1);
    QCOMPARE(pallet.paletteType(), 2);
    QCOMPARE(pallet.colorButtons().at(5)->color().rgba(), qRgb(0x67, 0xf0, 0xd9));
    QVERIFY(showsSelected(pallet.colorButtons().at(4)));

    // Again 2: new buttons, the first one marked, and the old ones gone from the panel.
    QPointer<ColorButton> old = pallet.colorButtons().at(4);
    QSignalSpy indexes(&pallet, &WidgetColorPallet::signal_getColorIndex);
    pallet.changePalletType(2);
    // Null with no event loop run in between, so the old buttons are deleted within the call and
    // do not wait for a deleteLater().
    QVERIFY(old.isNull());
    // The rebuild marks entry 0 without telling listeners about a new index.
    QCOMPARE(indexes.count(), 0);
    QCOMPARE(pallet.findChildren<ColorButton *>().size(), 12);
    for (const ColorButton *button : pallet.colorButtons()) {
        QCOMPARE(showsSelected(button), button->index() == 0);
        QCOMPARE(button->color().rgba(), WidgetColorPallet::entry(2, button->index()).color);
        QCOMPARE(button->styleSheet().startsWith(QStringLiteral("border-image: url(:/image/class/colors/color")), true);
    }
}

void TestColorPallet::clickSelectsLogsAndHides()
{
    ActionEventLogFiles logs;
    WidgetColorPallet pallet;
    pallet.show();
    QSignalSpy colors(&pallet, &WidgetColorPallet::getColor);
    QSignalSpy indexes(&pallet, &WidgetColorPallet::signal_getColorIndex);
    QSignalSpy hidden(&pallet, &WidgetColorPallet::signal_ColorPalletHidden);

    pallet.colorButtons().at(3)->click();

    QCOMPARE(colors.count(), 1);
    QCOMPARE(colors.at(0).at(0).value<QColor>(), QColor(0xff, 0xde, 0x16));
    QCOMPARE(indexes.count(), 1);
    QCOMPARE(indexes.at(0).at(0).toInt(), 3);
    QVERIFY(pallet.isHidden());
    QCOMPARE(hidden.count(), 1);
    QVERIFY(showsSelected(pallet.colorButtons().at(3)));
    // The log puts alpha first, so the entry ffde16 appears as ffffde16.
    QCOMPARE(
        logs.actions(QStringLiteral("click_select_color")), QStringList {QStringLiteral("click|{value:ffffde16}")});

    // Leaving the shown palette hides it too.
    QSignalSpy shown(&pallet, &WidgetColorPallet::signal_ColorPalletShowed);
    pallet.show();
    QCOMPARE(shown.count(), 1);
    // Emitted here in the panel's place, so the test needs no real pointer movement.
    emit pallet.signal_mouseOut();
    QVERIFY(pallet.isHidden());
}

void TestColorPallet::selectedIndexOutOfRangeIsIgnored()
{
    WidgetColorPallet pallet;
    QSignalSpy indexes(&pallet, &WidgetColorPallet::signal_getColorIndex);
    // With twelve colours the valid indexes are 0 to 11, so these two lie just outside at either
    // end, and the entry marked at construction stays marked.
    pallet.setSelectedIndex(12);
    pallet.setSelectedIndex(-1);
    QCOMPARE(indexes.count(), 0);
    QVERIFY(showsSelected(pallet.colorButtons().at(0)));
}

void TestColorPallet::titleIsTranslated()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/languages/change_language_CN.qm")));
    QCoreApplication::installTranslator(&translator);
    WidgetColorPallet pallet;
    // The title got its text in the constructor and keeps it. The translator is removed before the
    // comparison because a failing QCOMPARE returns at once and would leave it installed for later
    // tests.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(pallet.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("颜色选择"));
}

void TestColorPallet::penButtons_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<int>("count");
    QTest::newRow("student") << true << 7;
    QTest::newRow("teacher") << false << 9;
}

// Clicks the buttons one after another and checks after each click that exactly that one is
// marked. Button i stands for drawing kind i + 1, and the same number names its picture: button 0
// sends 1 and shows pen1.png.
void TestColorPallet::penButtons()
{
    QFETCH(bool, student);
    QFETCH(int, count);
    useRole(student);
    ActionEventLogFiles logs;
    WidgetPens pens(student);
    QCOMPARE(pens.findChildren<PenButton *>().size(), count);
    QList<int> kinds;
    connect(&pens, &WidgetPens::signal_getPenType, this, [&kinds](DRAW_TYPE kind) { kinds << int(kind); });

    QStringList expectedLog;
    for (int i = 0; i < count; ++i) {
        PenButton *button = pens.penButtons().at(i);
        QVERIFY(button);
        button->click();
        if (i == 8) {
            // The ninth stands for no drawing kind: nothing is emitted, logged or marked.
            QCOMPARE(kinds.count(), 0);
            QVERIFY(!button->isSelected());
            QVERIFY(button->styleSheet().endsWith(QStringLiteral("pens/pen0_disable.png)")));
            continue;
        }
        QCOMPARE(kinds.count(), 1);
        // Taking the entry out empties the list, so the count of 1 holds anew for the next button.
        QCOMPARE(kinds.takeFirst(), i + 1);
        expectedLog << QStringLiteral("click|{value:%1}").arg(i + 1);
        for (int k = 0; k < count; ++k)
            QCOMPARE(pens.penButtons().at(k)->isSelected(), k == i);
        QCOMPARE(button->styleSheet(), QStringLiteral("border-image: url(:/image/class/pens/pen%1.png)").arg(i + 1));
    }
    // Compared after the loop, so order and number count too: seven lines for the student and
    // eight for the teacher, whose ninth button writes none.
    QCOMPARE(logs.actions(QStringLiteral("click_pen_type")), expectedLog);
    if (student) {
        // The student's list still has places 7 and 8, but they hold null, so code that goes
        // through the list has to check each entry.
        QVERIFY(!pens.penButtons().at(7));
        QVERIFY(!pens.penButtons().at(8));
    }
}

void TestColorPallet::selectPenTypeFalseMarksTheCurveSilently()
{
    useRole(true);
    WidgetPens pens(true);
    pens.penButtons().at(6)->click();
    int kinds = 0;
    // Connected after the click above, so only a signal from the slot would be counted.
    connect(&pens, &WidgetPens::signal_getPenType, this, [&kinds] { ++kinds; });

    pens.slot_selectPenType(true);
    // True leaves the chosen pen as it is; only false goes back to the first one.
    QVERIFY(pens.penButtons().at(6)->isSelected());

    pens.slot_selectPenType(false);
    QCOMPARE(kinds, 0);
    QVERIFY(pens.penButtons().at(0)->isSelected());
    QCOMPARE(pens.penButtons().at(0)->styleSheet(), QStringLiteral("border-image: url(:/image/class/pens/pen1.png)"));
    QVERIFY(!pens.penButtons().at(6)->isSelected());
    QCOMPARE(pens.penButtons().at(6)->styleSheet(),
        QStringLiteral("border-image: url(:/image/class/pens/pen7_disable.png)"));
}

void TestColorPallet::picturesResolve()
{
    QStringList missing;
    // Gathers the paths instead of stopping at the first, so one run names every picture that is
    // missing.
    auto check = [&missing](const QString &path) {
        if (QImage(path).isNull())
            missing << path;
    };
    for (int type : {1, 2}) {
        for (int k = 0; k < WidgetColorPallet::kColorCount; ++k) {
            const ColorPalletEntry &item = WidgetColorPallet::entry(type, k);
            check(QStringLiteral(":/image/class/colors/") + QLatin1String(item.swatch));
            check(QStringLiteral(":/image/class/colorSign/") + QLatin1String(item.studentButton));
            check(QStringLiteral(":/image/class/colorSign/") + QLatin1String(item.teacherButton));
        }
    }
    // Starts at 0 although the kinds start at 1, because the ninth button takes its picture from
    // pen0.
    for (int k = 0; k <= 8; ++k) {
        check(QStringLiteral(":/image/class/pens/pen%1.png").arg(k));
        check(QStringLiteral(":/image/class/pens/pen%1_disable.png").arg(k));
    }
    check(QStringLiteral(":/image/class/cursorPen.png"));
    // Every picture the style sheets name.
    QFile sheet(QStringLiteral(":/qss/main.qss"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(sheet.readAll());
    // The group holds the path without the brackets: url(:/image/a.png) gives :/image/a.png.
    QRegularExpression url(QStringLiteral(R"(url\((:/image/[^)]+)\))"));
    for (auto it = url.globalMatch(text); it.hasNext();)
        check(it.next().captured(1));
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
}

PELTO_QTEST_MAIN(TestColorPallet)
#include "tst_colorpallet.moc"
