// The praise show as the display really draws it (run under Xvfb, where no compositing manager runs).
#include "classroom/PraiseEffectsWidget.h"
#include "platform/os/WindowTranslucency.h"
#include "tests/support/TestMain.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>

class TestPraiseOverlay : public QObject
{
    Q_OBJECT
private slots:
    void drawnOverTheClassWindowWithoutCompositor();
};

void TestPraiseOverlay::drawnOverTheClassWindowWithoutCompositor()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X display");
    if (platform::seeThroughWindowsShown())
        QSKIP("a compositing manager runs: the show is a see-through window of its own");
    PraiseEffectsWidget::Timings slow = PraiseEffectsWidget::timings();
    slow.moveDelayMs = 600000; // the trophy stays in the middle while the screen is read, however late
    PraiseEffectsWidget::setTimings(slow);

    QWidget classWindow;
    QPalette palette = classWindow.palette();
    palette.setColor(QPalette::Window, QColor(20, 160, 60));
    classWindow.setPalette(palette);
    classWindow.setAutoFillBackground(true);
    classWindow.setGeometry(50, 40, 900, 620);
    classWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&classWindow));

    PraiseEffectsWidget show(&classWindow, false, nullptr);
    show.show();
    show.raise();
    QVERIFY(!show.isWindow());
    QCOMPARE(show.geometry(), classWindow.rect());
    const QRect trophy(show.trophyLabel()->geometry());
    // What the display shows in the class window's own area (the server's pixels, not the widget's own
    // painting): the test's X server holds no other window, and nothing outside this one is read.
    const WId window = classWindow.winId();
    const auto grab = [window] { return QGuiApplication::primaryScreen()->grabWindow(window).toImage(); };
    // Points of the trophy's place that are not the window's colour.
    const auto drawnIn = [&trophy](const QImage &image) {
        int drawn = 0;
        for (int y = trophy.top(); y < trophy.bottom(); y += 8) {
            for (int x = trophy.left(); x < trophy.right(); x += 8)
                drawn += QColor(image.pixel(x, y)) != QColor(20, 160, 60) ? 1 : 0;
        }
        return drawn;
    };
    // A loaded display draws late: read the screen again until the trophy is on it.
    const auto trophyShown = [&] {
        const QImage image = grab();
        return image.size() == classWindow.size() && QColor(image.pixel(8, 8)) == QColor(20, 160, 60)
            && drawnIn(image) > 100;
    };
    QTRY_VERIFY_WITH_TIMEOUT(trophyShown(), 60000);
    const QImage shown = grab();
    QCOMPARE(shown.size(), classWindow.size());
    for (const QPoint &corner : {QPoint(8, 8), QPoint(890, 8), QPoint(8, 610), QPoint(890, 610)})
        QCOMPARE(QColor(shown.pixel(corner)), QColor(20, 160, 60));
    // The trophy itself is drawn: its middle is not the window's colour.
    QVERIFY2(drawnIn(shown) > 100, qPrintable(QString::number(drawnIn(shown))));
    PraiseEffectsWidget::setTimings(PraiseEffectsWidget::Timings());
}

PELTO_QTEST_MAIN(TestPraiseOverlay)
#include "tst_praiseoverlay.moc"
