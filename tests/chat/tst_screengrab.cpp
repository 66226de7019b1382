/*
 * Captures the primary screen itself instead of a supplied picture, then drags out an area and
 * sends it. The steps run in one go on a single WidgetScreen, and the path carried by signal_quit
 * leads to the image whose size is checked.
 */
#include "chat/WidgetCut.h"
#include "chat/WidgetScreen.h"
#include "tests/support/TestMain.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

// The real grab of a display's screen (run under Xvfb).
class TestScreenGrab : public QObject
{
    Q_OBJECT
private slots:
    void grabsThePrimaryScreen();
};

void TestScreenGrab::grabsThePrimaryScreen()
{
    // The source is static, so it is emptied before the capture starts.
    WidgetScreen::setScreenSource({});
    QScreen *primary = QGuiApplication::primaryScreen();
    QVERIFY(primary);
    WidgetScreen screen;
    screen.startCapture();
    QVERIFY(!screen.screenPicture().isNull());
    // The grab is in device pixels: a 1280 by 720 screen at ratio 2 would give 2560 by 1440.
    QCOMPARE(screen.screenPicture().size(), primary->size() * primary->devicePixelRatio());

    QSignalSpy quit(&screen, &WidgetScreen::signal_quit);
    const QPoint from = screen.mapToGlobal(QPoint(20, 40));
    const QPoint to = screen.mapToGlobal(QPoint(120, 100));
    for (auto [type, at] : {std::pair {QEvent::MouseButtonPress, from}, std::pair {QEvent::MouseMove, to},
             std::pair {QEvent::MouseButtonRelease, to}}) {
        QMouseEvent event(type, screen.mapFromGlobal(at), at, Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton), Qt::NoModifier);
        QCoreApplication::sendEvent(&screen, &event);
    }
    QVERIFY(screen.cutBar());
    QTest::mouseClick(screen.cutBar()->findChild<QPushButton *>(QStringLiteral("btnSend")), Qt::LeftButton);
    QCOMPARE(quit.count(), 1);
    // The drag spans 120 - 20 = 100 by 100 - 40 = 60.
    QCOMPARE(QImage(quit.at(0).at(0).toString()).size(), QSize(100, 60));
    QVERIFY(screen.screenPicture().isNull());
}

PELTO_QTEST_MAIN(TestScreenGrab)
#include "tst_screengrab.moc"
