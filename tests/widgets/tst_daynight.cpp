/*
 * Tests the day and night style sheet switching of StyleSheetHelper and the sheets it can load.
 * Each test sets the substitute clock first, then calls init() on the singleton, and moves the
 * clock again before refreshDayNight() where it checks a switch. The clock, the singleton and the
 * application's style sheet are shared by the whole process, so cleanup() resets them after every
 * test and data row.
 */
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "widgets/StyleSheetHelper.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>

using pelto::test::MessageCapture;

namespace {
// Reads the file directly rather than through StyleSheetHelper, so the expected text does not
// depend on the code under test. A file that cannot be opened gives an empty string.
QString resourceText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void setClock(const QTime &time)
{
    pelto::test::TestServices::clock().setLocalTime(time);
}

// Stands in for the loaded sheet after init(). If it is still set after refreshDayNight(), no
// sheet was applied; if a sheet was loaded, it is overwritten.
const QString kMarker = QStringLiteral("QLabel#labelMarker { color: red; }");
} // namespace

class TestDayNight : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void dayRule_data();
    void dayRule();
    void switchesOnceAtSix();
    void switchesOnceAtEighteen();
    void builtInSheets_data();
    void builtInSheets();
};

// Destroying the helper makes the next test start from a new instance, without the day or night
// state left by the last one.
void TestDayNight::cleanup()
{
    pelto::test::TestServices::clock().followSystem();
    Singleton<StyleSheetHelper>::destroy();
    qApp->setStyleSheet(QString());
}

// Day includes 06:00 and excludes 18:00. The 05:59 and 17:59 rows use second 59, the last whole
// second before each change.
void TestDayNight::dayRule_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<bool>("day");

    QTest::newRow("00:00") << QTime(0, 0) << false;
    QTest::newRow("05:59") << QTime(5, 59, 59) << false;
    QTest::newRow("06:00") << QTime(6, 0) << true;
    QTest::newRow("17:59") << QTime(17, 59, 59) << true;
    QTest::newRow("18:00") << QTime(18, 0) << false;
    QTest::newRow("23:59") << QTime(23, 59) << false;
}

void TestDayNight::dayRule()
{
    QFETCH(QTime, time);
    setClock(time);
    StyleSheetHelper::instance()->init();
    QTEST(StyleSheetHelper::instance()->isDay(), "day");
}

// Starts at night: 05:59 must leave the marker alone, and 06:00 must replace it with the day
// sheet.
void TestDayNight::switchesOnceAtSix()
{
    setClock(QTime(5, 0));
    StyleSheetHelper *helper = StyleSheetHelper::instance();
    helper->init();
    qApp->setStyleSheet(kMarker);

    setClock(QTime(5, 59));
    helper->refreshDayNight();
    QCOMPARE(qApp->styleSheet(), kMarker);
    setClock(QTime(6, 0));
    helper->refreshDayNight();
    QCOMPARE(qApp->styleSheet(), resourceText(QStringLiteral(":/qss/dayTime.qss")));
}

void TestDayNight::switchesOnceAtEighteen()
{
    setClock(QTime(17, 0));
    StyleSheetHelper *helper = StyleSheetHelper::instance();
    helper->init();
    qApp->setStyleSheet(kMarker);

    setClock(QTime(17, 59));
    helper->refreshDayNight();
    QCOMPARE(qApp->styleSheet(), kMarker);

    setClock(QTime(18, 0));
    helper->refreshDayNight();
    QCOMPARE(qApp->styleSheet(), resourceText(QStringLiteral(":/qss/nightTime.qss")));
    QVERIFY(!helper->isDay());

    // Within the night nothing is loaded again.
    qApp->setStyleSheet(kMarker);
    setClock(QTime(22, 30));
    helper->refreshDayNight();
    QCOMPARE(qApp->styleSheet(), kMarker);
}

// An empty ownSkin marks the main sheet, which has no skin checks; otherSkin is then unused.
void TestDayNight::builtInSheets_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("ownSkin");
    QTest::addColumn<QString>("otherSkin");
    QTest::addColumn<QStringList>("colours");

    QTest::newRow("main") << ":/qss/main.qss" << QString() << QString() << QStringList();
    QTest::newRow("day") << ":/qss/dayTime.qss"
                         << "_day"
                         << "_night" << QStringList {"#7EA73E", "#616D2C", "#57940D"};
    QTest::newRow("night") << ":/qss/nightTime.qss"
                           << "_night"
                           << "_day" << QStringList {"#467E9D", "#AEECE8", "#3F817E"};
}

void TestDayNight::builtInSheets()
{
    QFETCH(QString, path);
    QFETCH(QString, ownSkin);
    QFETCH(QString, otherSkin);
    QFETCH(QStringList, colours);
    const QString sheet = StyleSheetHelper::readSheet(path);
    QVERIFY(!sheet.isEmpty());

    // Every picture the sheet names is in the resources.
    const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
    // Counts url() occurrences, repeats included. The minimum below keeps the loop from passing
    // unnoticed when the pattern matches nothing.
    int pictures = 0;
    for (auto it = url.globalMatch(sheet); it.hasNext(); ++pictures) {
        // For url(:/image/a.png) this is :/image/a.png. Quotes or spaces inside the parentheses
        // would stay in the path.
        const QString picture = it.next().captured(1);
        QVERIFY2(!QImage(picture).isNull(), qPrintable(picture));
    }
    QVERIFY(pictures >= 4);
    for (const QString &picture :
        {QStringLiteral(":/image/login/radio_uncheck.png"), QStringLiteral(":/image/button/radio_unsel.png")})
        QVERIFY2(sheet.contains(picture), qPrintable(picture));
    if (!ownSkin.isEmpty()) {
        // A student sheet replaces the main one as a whole: every window the main sheet styles keeps its look,
        // and the skin follows, so its rules win.
        QVERIFY(sheet.startsWith(StyleSheetHelper::readSheet(QStringLiteral(":/qss/main.qss"))));
        // With "_day" the path becomes :/image/login/button_background_day.png.
        QVERIFY(sheet.contains(QStringLiteral(":/image/login/button_background%1.png").arg(ownSkin)));
        // Searches the full text, so the other suffix may not appear even in a comment.
        QVERIFY(!sheet.contains(otherSkin));
    } else {
        QVERIFY(sheet.contains(QStringLiteral(":/image/login/teacher_login_check.png")));
        QVERIFY(sheet.contains(QStringLiteral(":/image/button/radio_sel.png")));
    }
    for (const QString &colour : colours)
        QVERIFY2(sheet.contains(colour, Qt::CaseInsensitive), qPrintable(colour));

    // Qt reads the whole sheet, and its application-wide font reaches a plain label.
    MessageCapture capture;
    qApp->setStyleSheet(sheet);
    QLabel label(QStringLiteral("课堂 Classroom"));
    // The label is never shown, so it must be polished explicitly before its font reflects the
    // sheet. Parse warnings can also arise here, which is why they are checked afterwards.
    label.ensurePolished();
    QCOMPARE(capture.messages(QtWarningMsg), QStringList());
    QCOMPARE(label.font().pixelSize(), 12);
    // family() returns the requested name, so this passes even where the font is not installed.
    QCOMPARE(label.font().family(), QStringLiteral("WenQuanYi Micro Hei"));
}

PELTO_QTEST_MAIN(TestDayNight)
#include "tst_daynight.moc"
