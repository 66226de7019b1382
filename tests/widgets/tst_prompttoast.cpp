/*
 * Checks two kinds of passing notice: a prompt that sits centred in its parent and can count down
 * its seconds, and a top-level toast that fades in and out. Both widget classes keep a static time
 * scale, which tests shrink to await closing within milliseconds or stretch so no timer
 * interferes; cleanup() resets it between tests. Positions are compared with fixed numbers where
 * the size is fixed, and with values worked out from the widget's own width where the font decides
 * it. Tests of self-deletion hold a QPointer and wait for destroyed, since the widget is gone by
 * the time the wait returns.
 */
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "widgets/ToastWidget.h"
#include "widgets/promptMessageWidget.h"

#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

namespace {

// Offscreen fonts differ from a desktop's: expected widths come from the label's own metrics.
int textWidth(const promptMessageWidget *prompt, const QString &text)
{
    // The lookup goes by object name, so renaming the label inside the prompt leaves a null
    // pointer here and the next line crashes instead of failing a check.
    const auto *label = prompt->findChild<QLabel *>(QStringLiteral("label"));
    return QFontMetrics(label->font()).horizontalAdvance(text);
}

} // namespace

class TestPromptToast : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void defaults();
    void promptCountsDown();
    void promptClosesAfterItsSeconds_data();
    void promptClosesAfterItsSeconds();
    void promptWithoutCountdownShowsBareText();
    void promptShowsMarkupAsText_data();
    void promptShowsMarkupAsText();
    void widePromptGrowsAndStaysCentred();
    void promptWithoutParentStaysWhereItIs();
    void toastPlacement_data();
    void toastPlacement();
    void toastInWindow_data();
    void toastInWindow();
    void toastWithShallowParent_data();
    void toastWithShallowParent();
    void toastDeletedAfterFadeOut();
};

// Qt Test calls this after every test function and every data row, even a failed one. The scales
// are static and would otherwise leak into the next test. Zero brings the default back:
// toastInWindow() runs after many such resets and still expects fades of 1000 ms.
void TestPromptToast::cleanup()
{
    promptMessageWidget::setSecondMsForTesting(0);
    ToastWidget::setFadeMsForTesting(0);
}

void TestPromptToast::defaults()
{
    QCOMPARE(promptMessageWidget::secondMs(), 1000);
    QCOMPARE(ToastWidget::fadeMs(), 1000);

    QWidget window;
    promptMessageWidget prompt(QStringLiteral("Saved"), &window, 3, true);
    // The close delay is the number of seconds times the length of one second: 3 * 1000 = 3000 ms.
    // The countdown timer ticks once per second, whatever the total.
    QCOMPARE(prompt.findChild<QTimer *>(QStringLiteral("timerClose"))->interval(), 3000);
    QCOMPARE(prompt.findChild<QTimer *>(QStringLiteral("timerCountdown"))->interval(), 1000);
    QVERIFY(prompt.findChild<QTimer *>(QStringLiteral("timerClose"))->isSingleShot());
}

// With a second stretched to an hour, the prompt would close after three hours, so neither timer
// fires during the test and each text change comes from a direct call of the slot.
void TestPromptToast::promptCountsDown()
{
    // Ticks are driven by hand so their order against the close timer cannot race.
    promptMessageWidget::setSecondMsForTesting(60 * 60 * 1000);
    QWidget window;
    window.resize(600, 400);
    auto *prompt = showPromptMessage(QStringLiteral("Class begins"), &window, 3, true);
    QCOMPARE(prompt->displayedText(), QStringLiteral("Class begins (3)"));
    prompt->slot_countdown();
    QCOMPARE(prompt->displayedText(), QStringLiteral("Class begins (2)"));
    prompt->slot_countdown();
    QCOMPARE(prompt->displayedText(), QStringLiteral("Class begins (1)"));
    // The first of these two ticks goes from 1 to 0; the second must leave the text at 0 and not
    // show -1.
    prompt->slot_countdown();
    prompt->slot_countdown();
    QCOMPARE(prompt->displayedText(), QStringLiteral("Class begins (0)"));
}

void TestPromptToast::promptClosesAfterItsSeconds_data()
{
    QTest::addColumn<bool>("countdown");
    QTest::newRow("counting down") << true;
    QTest::newRow("plain") << false;
}

void TestPromptToast::promptClosesAfterItsSeconds()
{
    QFETCH(bool, countdown);
    // Three seconds of 5 ms make the prompt close after about 15 ms; the 5000 ms given to wait()
    // is only an upper limit for slow machines.
    promptMessageWidget::setSecondMsForTesting(5);
    QWidget window;
    window.resize(600, 400);
    window.show();
    QPointer<promptMessageWidget> prompt = showPromptMessage(QStringLiteral("Done"), &window, 3, countdown);
    QVERIFY(prompt->isVisible());
    // Timers fire only while events are processed, and nothing processes events between showing
    // the prompt and connecting this spy, so the signal cannot be missed.
    QSignalSpy destroyed(prompt.data(), &QObject::destroyed);
    QVERIFY(destroyed.wait(5000));
    QVERIFY(prompt.isNull());
}

void TestPromptToast::promptWithoutCountdownShowsBareText()
{
    QWidget window;
    promptMessageWidget prompt(QStringLiteral("Download finished"), &window, 2, false);
    QCOMPARE(prompt.displayedText(), QStringLiteral("Download finished"));
    // Without a countdown the timer is not even created. The direct call of the slot below shows
    // that a stray tick would not add a number either.
    QVERIFY(!prompt.findChild<QTimer *>(QStringLiteral("timerCountdown")));
    prompt.slot_countdown();
    QCOMPARE(prompt.displayedText(), QStringLiteral("Download finished"));
}

void TestPromptToast::promptShowsMarkupAsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("countdown");
    // A notice from outside names a device file as a picture: read as markup, the label would load it.
    QTest::newRow("picture of a device file") << QStringLiteral(R"(<img src="/dev/zero">)") << false;
    QTest::newRow("picture, counting down") << QStringLiteral(R"(<img src="/dev/zero">)") << true;
    QTest::newRow("bold") << QStringLiteral("<b>Camera</b> switched") << false;
}

void TestPromptToast::promptShowsMarkupAsText()
{
    QFETCH(QString, text);
    QFETCH(bool, countdown);
    QWidget window;
    promptMessageWidget prompt(text, &window, 3, countdown);
    const QList<QLabel *> labels = prompt.findChildren<QLabel *>();
    QVERIFY(!labels.isEmpty());
    // Plain from the start: the label never holds a rich document, not even before it is shown.
    for (const QLabel *label : labels)
        QCOMPARE(label->textFormat(), Qt::PlainText);
    // A prefix is compared because the counting row appends its seconds, here " (3)", to the text.
    QVERIFY(prompt.displayedText().startsWith(text));
    // Painting lays the label out, which is where markup would load its pictures.
    QVERIFY(!prompt.grab().isNull());
    QVERIFY(prompt.displayedText().startsWith(text));
}

void TestPromptToast::widePromptGrowsAndStaysCentred()
{
    QWidget window;
    window.resize(1000, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QString shortText = QStringLiteral("Sent");
    auto *small = showPromptMessage(shortText, &window, 2, false);
    // Guards the next check: if the font made this text wider than 280, the prompt would grow and
    // the minimum size would not be what is tested.
    QVERIFY(textWidth(small, shortText) <= 280);
    QCOMPARE(small->size(), QSize(280, 60));
    // The position is relative to the parent: (1000 - 280) / 2 = 360 and (600 - 60) / 2 = 270.
    QCOMPARE(small->pos(), QPoint((1000 - 280) / 2, (600 - 60) / 2));

    const QString longText = QStringLiteral("The courseware of the next lesson is still downloading, please wait a "
                                            "moment before you open it again");
    pelto::test::MessageCapture log;
    auto *wide = showPromptMessage(longText, &window, 2, true);
    const QString shown = longText + QStringLiteral(" (2)");
    // The width has to cover the countdown suffix as well as the text. Past 280 the prompt is the
    // text width plus 20, so a text of 500 gives 520 and x = (1000 - 520) / 2 = 240, while the
    // height stays 60.
    const int width = textWidth(wide, shown);
    QVERIFY(width > 280);
    QCOMPARE(wide->size(), QSize(width + 20, 60));
    const QPoint centred((1000 - (width + 20)) / 2, (600 - 60) / 2);
    QCOMPARE(wide->pos(), centred);
    QVERIFY(log.hasMessage(QtInfoMsg, QStringLiteral("<toastMsg> move to (%1, %2)").arg(centred.x()).arg(centred.y())));
}

void TestPromptToast::promptWithoutParentStaysWhereItIs()
{
    auto *prompt = showPromptMessage(QStringLiteral("Helpdesk message sent"), nullptr, 2, false);
    QVERIFY(prompt->isWindow());
    QVERIFY(prompt->windowFlags().testFlag(Qt::FramelessWindowHint));
    const QPoint before = prompt->pos();
    // A prompt inside a parent is centred for its size; without one there is nothing to centre in,
    // so a resize must not move it.
    prompt->resize(400, 60);
    QCOMPARE(prompt->pos(), before);
    prompt->close();
}

void TestPromptToast::toastPlacement_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QPoint>("expected");
    // The position handed to placement() as the current one; numbers outside 0 to 2 must give it
    // back unchanged.
    const QPoint unmoved(7, 9);
    // For a 200x52 toast over a 1000x600 window at (100, 100), x is 100 + (1000 - 200) / 2 = 500
    // in all three rows. The centre y is 100 + (600 - 52) / 2 = 374; the top row lies 52 below the
    // window's upper edge, and the low row leaves 700 - 563 - 52 = 85 under the toast.
    QTest::newRow("0 top") << 0 << QPoint(500, 152);
    QTest::newRow("1 centre") << 1 << QPoint(500, 374);
    QTest::newRow("2 low") << 2 << QPoint(500, 563);
    QTest::newRow("7 unmoved") << 7 << unmoved;
    QTest::newRow("-1 unmoved") << -1 << unmoved;
}

void TestPromptToast::toastPlacement()
{
    QFETCH(int, position);
    QFETCH(QPoint, expected);
    QCOMPARE(ToastWidget::placement(QRect(100, 100, 1000, 600), QSize(200, 52), position, QPoint(7, 9)), expected);
}

void TestPromptToast::toastInWindow_data()
{
    // Only y is tabled: the toast's height is fixed at 52, so the numbers match
    // toastPlacement_data(), while its width, and with it x, follows the font.
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("y");
    QTest::newRow("0 top") << 0 << 152;
    QTest::newRow("1 centre") << 1 << 374;
    QTest::newRow("2 low") << 2 << 563;
}

void TestPromptToast::toastInWindow()
{
    QFETCH(int, position);
    QFETCH(int, y);
    // The caller passes a panel two levels inside its window, as the class window does.
    QWidget window;
    window.setGeometry(100, 100, 1000, 600);
    auto *page = new QWidget(&window);
    auto *panel = new QWidget(page);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ToastWidget *toast = ToastWidget::showToast(QStringLiteral("Your network is poor"), panel, 2000, position);
    // The toast is owned by the panel but is a window of its own, so its pos() is in screen
    // coordinates and is measured against the top-level window, not the panel.
    QCOMPARE(toast->parentWidget(), panel);
    QCOMPARE(toast->text(), QStringLiteral("Your network is poor"));
    QVERIFY(toast->isWindow());
    QVERIFY(toast->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(toast->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(toast->height(), 52);
    QCOMPARE(toast->pos(), QPoint(100 + (1000 - toast->width()) / 2, y));
    // Both fades must be children of the toast, so that they are destroyed together with it.
    const QList<QPropertyAnimation *> fades = toast->findChildren<QPropertyAnimation *>();
    QCOMPARE(fades.size(), 2);
    for (QPropertyAnimation *fade : fades) {
        QCOMPARE(fade->propertyName(), QByteArray("windowOpacity"));
        QCOMPARE(fade->duration(), 1000);
    }
}

void TestPromptToast::toastWithShallowParent_data()
{
    // Depth counts the levels between the window and the toast's parent; -1 stands for no parent
    // at all.
    QTest::addColumn<int>("depth");
    QTest::newRow("no parent") << -1;
    QTest::newRow("the window itself") << 0;
    QTest::newRow("a child of the window") << 1;
}

void TestPromptToast::toastWithShallowParent()
{
    QFETCH(int, depth);
    QWidget window;
    window.setGeometry(100, 100, 1000, 600);
    auto *child = new QWidget(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QWidget *parent = depth < 0 ? nullptr : depth == 0 ? &window : child;
    ToastWidget *toast = ToastWidget::showToast(QStringLiteral("Notice"), parent, 2000, 1);
    // A parent that is the window or its direct child must give the same reference as a deeper
    // panel. With no parent, the toast is centred in the primary screen's available area, which
    // leaves out space reserved by the desktop.
    QRect reference = window.geometry();
    if (!parent) {
        reference = QGuiApplication::primaryScreen()->availableGeometry();
    }
    QCOMPARE(toast->pos(),
        QPoint(reference.x() + (reference.width() - toast->width()) / 2,
            reference.y() + (reference.height() - toast->height()) / 2));
    // Nothing owns a toast without a parent, and the test ends long before its 2000 ms are over,
    // so it is deleted by hand. In the other rows the window's destructor takes it along.
    if (!parent) {
        delete toast;
    }
}

void TestPromptToast::toastDeletedAfterFadeOut()
{
    ToastWidget::setFadeMsForTesting(5);
    QWidget window;
    auto *panel = new QWidget(new QWidget(&window));
    window.show();
    QPointer<ToastWidget> toast = ToastWidget::showToast(QStringLiteral("Teacher joined"), panel, 10, 2);
    const QList<QPropertyAnimation *> animations = toast->findChildren<QPropertyAnimation *>();
    QCOMPARE(animations.size(), 2);
    // findChildren() returns direct children in the order they were added, so this relies on the
    // toast creating its fade-in before its fade-out.
    QPointer<QPropertyAnimation> fadeIn = animations.at(0);
    QPointer<QPropertyAnimation> fadeOut = animations.at(1);
    QSignalSpy fadedOut(fadeOut.data(), &QPropertyAnimation::finished);
    QSignalSpy destroyed(toast.data(), &QObject::destroyed);
    QVERIFY(destroyed.wait(5000));
    // The spy keeps its own record, so the count can be read although the animation is already
    // deleted. Exactly one finish shows that the toast went after a completed fade-out and was not
    // cut short.
    QCOMPARE(fadedOut.count(), 1);
    QVERIFY(toast.isNull());
    QVERIFY(fadeIn.isNull());
    QVERIFY(fadeOut.isNull());
}

PELTO_QTEST_MAIN(TestPromptToast)
#include "tst_prompttoast.moc"
