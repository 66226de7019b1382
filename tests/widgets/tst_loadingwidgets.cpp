/*
 * Checks the two widgets that show progress: the LoadingWidget panel, which stands in for a list
 * while it is loading, failed or empty, and the LoadingIconWidget spinner, which steps through
 * twelve pictures. The panel is driven by setState with 0 to 4 and inspected through its child
 * widgets, found by object name. The spinner is driven by setLoadingState and read back through
 * its frame style sheet. Its tick time is a static setting shared by all spinners, so it is put
 * back after each test.
 */
#include "core/BuiltinSettings.h"
#include "core/LanguageInternationalization.h"
#include "tests/support/TestMain.h"
#include "widgets/LoadingIconWidget.h"
#include "widgets/LoadingWidget.h"

#include <QLabel>
#include <QListWidget>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Which of the panel's three panes is switched on, whether or not the panel itself is on screen.
struct Panes
{
    bool loading;
    bool failure;
    bool noData;
};

Panes panes(const LoadingWidget &panel)
{
    // isVisibleTo ignores whether the panel is shown. isVisible would be false for the three panes
    // whenever the panel is hidden and would say nothing about states 3 and 4. The object names
    // must match the form's, as the results of findChild are used directly.
    return {panel.findChild<QWidget *>(QStringLiteral("widgetLoading"))->isVisibleTo(&panel),
        panel.findChild<QWidget *>(QStringLiteral("widgetLoadingFailure"))->isVisibleTo(&panel),
        panel.findChild<QWidget *>(QStringLiteral("widgetNoData"))->isVisibleTo(&panel)};
}

QString labelText(const QWidget &parent, const char *name)
{
    return parent.findChild<QLabel *>(QLatin1String(name))->text();
}

} // namespace

class TestLoadingWidgets : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void panelStandsInForTheList_data();
    void panelStandsInForTheList();
    void outOfRangeStatesChangeNothing();
    void panelWithoutOwnerHidesItself();
    void stateTexts_data();
    void stateTexts();
    void reloadButton();
    void coloursGoIntoTheSheets();
    void studentSeesChineseTexts();
    void spinnerDefaultsAndFirstTick();
    void spinnerCyclesTwelveFrames();
    void spinnerEnds_data();
    void spinnerEnds();
};

void TestLoadingWidgets::cleanup()
{
    // Runs after each test and data row, failed ones included, so a shortened tick can't leak into
    // the next. 0 brings back the default: spinnerDefaultsAndFirstTick expects 50 ms after earlier
    // cleanups have passed 0.
    LoadingIconWidget::setTickMsForTesting(0);
}

void TestLoadingWidgets::panelStandsInForTheList_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("listVisible");
    QTest::addColumn<bool>("panelVisible");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("failure");
    QTest::addColumn<bool>("noData");

    QTest::newRow("0 loading") << 0 << false << true << true << false << false;
    QTest::newRow("1 failed") << 1 << false << true << false << true << false;
    QTest::newRow("2 nothing") << 2 << false << true << false << false << true;
    QTest::newRow("3 hidden") << 3 << true << false << false << false << false;
    QTest::newRow("4 hidden") << 4 << true << false << false << false << false;
}

void TestLoadingWidgets::panelStandsInForTheList()
{
    QFETCH(int, state);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *list = new QListWidget(&window);
    layout->addWidget(list);
    auto *panel = new LoadingWidget(layout, &window);
    // The panel adds itself to the layout it is given, behind the list at index 0.
    QCOMPARE(layout->indexOf(panel), 1);
    window.show();
    QVERIFY(list->isVisible());
    QVERIFY(!panel->isVisible());
    // A new panel starts in state 3, hidden, so the list is what the user sees until a state is
    // set.
    QCOMPARE(panel->state(), 3);

    // From the loading state, so state 3 and 4 must really bring the list back.
    panel->setState(0);
    QVERIFY(!list->isVisible());
    panel->setState(state);
    QCOMPARE(panel->state(), state);
    QTEST(list->isVisible(), "listVisible");
    QTEST(panel->isVisible(), "panelVisible");
    const Panes shown = panes(*panel);
    QTEST(shown.loading, "loading");
    QTEST(shown.failure, "failure");
    QTEST(shown.noData, "noData");
}

void TestLoadingWidgets::outOfRangeStatesChangeNothing()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *list = new QListWidget(&window);
    layout->addWidget(list);
    auto *panel = new LoadingWidget(layout, &window);
    window.show();

    // One start where the list is showing and one where the panel is, so that a bad value can
    // disturb neither.
    for (int start : {3, 1}) {
        panel->setState(start);
        const bool listVisible = list->isVisible();
        const bool panelVisible = panel->isVisible();
        const Panes before = panes(*panel);
        // The nearest values on either side of the valid range 0 to 4.
        for (int bad : {-1, 5}) {
            panel->setState(bad);
            QCOMPARE(panel->state(), start);
            QCOMPARE(list->isVisible(), listVisible);
            QCOMPARE(panel->isVisible(), panelVisible);
            const Panes after = panes(*panel);
            QCOMPARE(after.loading, before.loading);
            QCOMPARE(after.failure, before.failure);
            QCOMPARE(after.noData, before.noData);
        }
    }
}

void TestLoadingWidgets::panelWithoutOwnerHidesItself()
{
    QWidget window;
    window.show();
    // Built without a layout the panel has no list to swap with: it is window modal, and setState
    // merely shows or hides the panel itself.
    auto *panel = new LoadingWidget(&window);
    QCOMPARE(panel->windowModality(), Qt::WindowModal);
    QVERIFY(!panel->isVisible());
    panel->setState(2);
    QVERIFY(panel->isVisible());
    panel->setState(4);
    QVERIFY(!panel->isVisible());

    // An owner holding only the panel is treated like no owner.
    QWidget other;
    auto *layout = new QVBoxLayout(&other);
    // The layout ends up holding the panel and nothing else, so there is no other widget to hide
    // or bring back.
    auto *alone = new LoadingWidget(layout, &other);
    other.show();
    alone->setState(0);
    QVERIFY(alone->isVisible());
    alone->setState(3);
    QVERIFY(!alone->isVisible());
}

void TestLoadingWidgets::stateTexts_data()
{
    // The number picks the text to replace: 0 loading, 1 failure, 2 no data. The rows 5 and -1
    // match none of them, and the three texts must stay as they were.
    QTest::addColumn<int>("pane");
    QTest::addColumn<QString>("loading");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("noData");
    const QString t = QStringLiteral("changed");
    QTest::newRow("0") << 0 << t << "The network is busy"
                       << "There is nothing";
    QTest::newRow("1") << 1 << "Loading..." << t << "There is nothing";
    QTest::newRow("2") << 2 << "Loading..."
                       << "The network is busy" << t;
    QTest::newRow("5") << 5 << "Loading..."
                       << "The network is busy"
                       << "There is nothing";
    QTest::newRow("-1") << -1 << "Loading..."
                        << "The network is busy"
                        << "There is nothing";
}

void TestLoadingWidgets::stateTexts()
{
    QFETCH(int, pane);
    LoadingWidget panel;
    panel.setStateText(QStringLiteral("changed"), pane);
    QTEST(labelText(panel, "labelLoadingNum"), "loading");
    QTEST(labelText(panel, "labelLoadingFailure"), "failure");
    QTEST(labelText(panel, "labelLoadingNoData"), "noData");
}

void TestLoadingWidgets::reloadButton()
{
    LoadingWidget panel;
    QSignalSpy reload(&panel, &LoadingWidget::signal_reload);
    // State 1 puts the failure pane on show before the button is clicked.
    panel.setState(1);
    panel.show();
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("pushButtonReload")), Qt::LeftButton);
    QCOMPARE(reload.count(), 1);
}

void TestLoadingWidgets::coloursGoIntoTheSheets()
{
    LoadingWidget panel;
    // Built with the default colours; the animated picture plays.
    auto *gif = panel.findChild<QLabel *>(QStringLiteral("labelClassLoading"))->movie();
    QVERIFY(gif);
    QVERIFY(gif->isValid());
    QCOMPARE(gif->fileName(), QStringLiteral(":/image/class/classLoading.gif"));
    QCOMPARE(gif->state(), QMovie::Running);

    panel.setColors(QStringLiteral("#112233"), QStringLiteral("#445566"), QStringLiteral("rgba(1, 2, 3, 0.5)"));
    const auto sheetOf = [&panel](const char *name) {
        // simplified() turns line breaks and indents into single spaces, so the checks don't
        // depend on how the sheet is laid out.
        return panel.findChild<QWidget *>(QLatin1String(name))->styleSheet().simplified();
    };
    for (const char *label : {"labelLoadingNum", "labelLoadingFailure", "labelLoadingNoData"}) {
        QVERIFY2(sheetOf(label).contains(QStringLiteral("color:#112233;")), qPrintable(sheetOf(label)));
        // The selector must still lead the sheet; the colour is changed inside the rule and does
        // not replace the sheet.
        QVERIFY(sheetOf(label).startsWith(QStringLiteral("QLabel")));
    }
    // The three arguments of setColors go to different places: the first to the labels' text, the
    // second to the backgrounds of the panes, the third to the background of the widget around
    // them.
    for (const char *pane : {"widgetLoading", "widgetLoadingFailure", "widgetNoData"}) {
        QVERIFY2(sheetOf(pane).contains(QStringLiteral("background-color:#445566;")), qPrintable(sheetOf(pane)));
    }
    QVERIFY2(sheetOf("widget").contains(QStringLiteral("background-color:rgba(1, 2, 3, 0.5);")),
        qPrintable(sheetOf("widget")));
    // The font sizes of the form survive the edit.
    QVERIFY(sheetOf("labelLoadingFailure").contains(QStringLiteral("font-size:20px;")));

    panel.setNoDataImage();
    auto *noData = panel.findChild<QLabel *>(QStringLiteral("labelClassNoData"));
    // The picture call also fixes the label's size and replaces its whole sheet, hence the exact
    // comparison.
    QCOMPARE(noData->size(), QSize(100, 120));
    QCOMPARE(noData->styleSheet(), QStringLiteral("background-image: url(:/image/class/noData.png);"));
}

void TestLoadingWidgets::studentSeesChineseTexts()
{
    QTemporaryDir dir;
    // The file does not exist, so the built-in defaults apply, and these are expected to give the
    // Chinese texts. It has to be named before init(), and init() has to run before the panel is
    // built.
    setBuiltinSettingsFileForTesting(dir.filePath(QStringLiteral("absent.ini")));
    LanguageInternationalization::instance()->init();
    QVERIFY(LanguageInternationalization::instance()->translator());

    LoadingWidget panel;
    QCOMPARE(labelText(panel, "labelLoadingNoData"), QStringLiteral("这里什么都没有哦"));
    QCOMPARE(labelText(panel, "labelLoadingFailure"), QStringLiteral("网络不给力呀"));
    // A translator is installed for the whole application and would otherwise go on translating
    // the widgets of the tests that follow.
    QCoreApplication::removeTranslator(LanguageInternationalization::instance()->translator());
}

void TestLoadingWidgets::spinnerDefaultsAndFirstTick()
{
    QCOMPARE(LoadingIconWidget::tickMs(), 50);
    // The braces matter: with parentheses this line would declare a function taking two functions,
    // not a widget.
    LoadingIconWidget spinner {QString(), QString()};
    auto *timer = spinner.findChild<QTimer *>(QStringLiteral("timerFrames"));
    QVERIFY(!timer->isActive());
    spinner.setLoadingState(0);
    QCOMPARE(timer->interval(), 50);

    LoadingIconWidget::setTickMsForTesting(5);
    // Started again after the change, so that the timer runs with the short tick and the wait
    // below is brief.
    spinner.setLoadingState(0);
    QVERIFY(spinner.isVisible());
    // The first picture is there as soon as the state is set. No event loop has run since, so no
    // tick can have changed it.
    QCOMPARE(spinner.frameStyleSheet(), QStringLiteral("border-image: url(:/image/loading/1.png);"));
    QSignalSpy ticked(timer, &QTimer::timeout);
    QVERIFY(ticked.wait(5000));
    // Asks for a different picture and not for number 2, since more than one tick may have passed
    // by now.
    QVERIFY(spinner.frameStyleSheet() != QStringLiteral("border-image: url(:/image/loading/1.png);"));
    spinner.setLoadingState(2);
    QVERIFY(!spinner.isSpinning());
}

void TestLoadingWidgets::spinnerCyclesTwelveFrames()
{
    LoadingIconWidget spinner {QString(), QString()};
    spinner.setLoadingState(0);
    QStringList frames;
    // The slot is called directly, so neither the clock nor the timer plays a part. Picture 1 is
    // already showing, so the first call gives 2, the twelfth wraps round to 1 and the thirteenth
    // gives 2 again.
    for (int i = 0; i < 13; ++i) {
        spinner.slot_showLoadingImage();
        frames << spinner.frameStyleSheet();
    }
    QStringList expected;
    for (int frame : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2}) {
        expected << QStringLiteral("border-image: url(:/image/loading/%1.png);").arg(frame);
    }
    QCOMPARE(frames, expected);
    // Starting again begins at the first frame.
    spinner.setLoadingState(0);
    spinner.slot_showLoadingImage();
    QCOMPARE(spinner.frameStyleSheet(), expected.first());
    // The style sheet is plain text and would look right even if a picture were absent from the
    // resources, so each one is loaded as well.
    for (int i = 1; i <= 12; ++i) {
        QVERIFY(!QImage(QStringLiteral(":/image/loading/%1.png").arg(i)).isNull());
    }
}

void TestLoadingWidgets::spinnerEnds_data()
{
    QTest::addColumn<QString>("failureImage");
    QTest::addColumn<QString>("successImage");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("sheet");
    // Without a picture for the outcome, the sheet keeps the frame it had when the spinner
    // stopped, here the first. The names :/f.png and :/s.png need not exist, as the text of the
    // sheet is all that is compared.
    const QString frame = QStringLiteral("border-image: url(:/image/loading/1.png);");
    QTest::newRow("failed, no images") << ""
                                       << "" << 1 << frame;
    QTest::newRow("succeeded, no images") << ""
                                          << "" << 2 << frame;
    QTest::newRow("failed") << ":/f.png"
                            << ":/s.png" << 1 << "border-image: url(:/f.png);";
    QTest::newRow("succeeded") << ":/f.png"
                               << ":/s.png" << 2 << "border-image: url(:/s.png);";
}

void TestLoadingWidgets::spinnerEnds()
{
    QFETCH(QString, failureImage);
    QFETCH(QString, successImage);
    QFETCH(int, state);
    LoadingIconWidget spinner(failureImage, successImage);
    spinner.setLoadingState(0);
    // Makes sure the spinner was running, so that the stop checked next is a real change.
    QVERIFY(spinner.isSpinning());
    spinner.setLoadingState(state);
    QVERIFY(!spinner.isSpinning());
    QVERIFY(!spinner.isVisible());
    QTEST(spinner.frameStyleSheet(), "sheet");

    // Unknown states change nothing.
    spinner.setLoadingState(7);
    // 7 must neither restart the timer nor touch the picture left by the outcome.
    QVERIFY(!spinner.isSpinning());
    QTEST(spinner.frameStyleSheet(), "sheet");
}

PELTO_QTEST_MAIN(TestLoadingWidgets)
#include "tst_loadingwidgets.moc"
