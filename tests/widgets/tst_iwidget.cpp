/*
 * Checks that IWidget turns enter, leave and double-click events into a signal and a call of the
 * matching virtual slot, and that WidgetDragMove lets a child be dragged about with the left
 * button. Signals are counted by spies and slot calls by CountingWidget, so a break between the
 * two shows up. The events are sent synchronously, which lets the counts and positions be read
 * right after sending.
 */
#include "tests/support/TestMain.h"
#include "widgets/IWidget.h"
#include "widgets/WidgetDragMove.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>

namespace {

// Counts what its overridden slots see, so the signal-to-slot wiring of the base is checked.
class CountingWidget : public IWidget
{
public:
    int ins = 0;
    int outs = 0;
    int doubleClicks = 0;
    void mouseIn() override { ++ins; }
    void mouseOut() override { ++outs; }
    void mouseDoubleClick() override { ++doubleClicks; }
};

// The event carries a type and nothing more, so there is no position for the widget to go by.
void sendPlain(QWidget *widget, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(widget, &event);
}

void sendMouse(
    QWidget *widget, QEvent::Type type, const QPoint &global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // Mapped anew for each event, because the box has moved under the cursor since the previous
    // one.
    const QPoint local = widget->mapFromGlobal(global);
    QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestIWidget : public QObject
{
    Q_OBJECT
private slots:
    void enterLeave();
    void doubleClick_data();
    void doubleClick();
    void dragMove();
};

void TestIWidget::enterLeave()
{
    CountingWidget widget;
    QSignalSpy in(&widget, &IWidget::signal_mouseIn);
    QSignalSpy out(&widget, &IWidget::signal_mouseOut);

    sendPlain(&widget, QEvent::Enter);
    // A second Enter without a Leave between them is not reported again; the Leave further down
    // makes the next Enter count.
    sendPlain(&widget, QEvent::Enter);
    QCOMPARE(in.count(), 1);
    QCOMPARE(widget.ins, 1);

    sendPlain(&widget, QEvent::Leave);
    QCOMPARE(out.count(), 1);
    QCOMPARE(widget.outs, 1);

    sendPlain(&widget, QEvent::Enter);
    QCOMPARE(in.count(), 2);
    QCOMPARE(widget.ins, 2);
}

void TestIWidget::doubleClick_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("emitted");

    QTest::newRow("left") << int(Qt::LeftButton) << 1;
    QTest::newRow("right") << int(Qt::RightButton) << 0;
    // The event below names the left button as its cause in each row. What differs is the set of
    // held buttons, and just the left one alone may count as a double click.
    QTest::newRow("left and right") << int(Qt::LeftButton | Qt::RightButton) << 0;
}

void TestIWidget::doubleClick()
{
    QFETCH(int, buttons);
    QFETCH(int, emitted);
    CountingWidget widget;
    widget.setGeometry(0, 0, 50, 50);
    QSignalSpy spy(&widget, &IWidget::signal_mouseDoubleClick);
    QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
        Qt::MouseButtons(buttons), Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
    QCOMPARE(spy.count(), emitted);
    QCOMPARE(widget.doubleClicks, emitted);
}

void TestIWidget::dragMove()
{
    const int desktopTop = QGuiApplication::primaryScreen()->virtualGeometry().top();
    QWidget parent;
    parent.setGeometry(0, desktopTop, 800, 600);
    auto *box = new WidgetDragMove(&parent);
    // Positions are in the parent's coordinates: dragging by 80,30 takes the box from 100,100 to
    // 180,130.
    box->setGeometry(100, 100, 50, 50);

    // The right button neither grabs nor moves.
    const QPoint inBox = parent.mapToGlobal(QPoint(120, 120));
    sendMouse(box, QEvent::MouseButtonPress, inBox, Qt::RightButton, Qt::RightButton);
    sendMouse(box, QEvent::MouseMove, inBox + QPoint(30, 30), Qt::NoButton, Qt::RightButton);
    QCOMPARE(box->pos(), QPoint(100, 100));

    sendMouse(box, QEvent::MouseButtonPress, inBox, Qt::LeftButton, Qt::LeftButton);
    sendMouse(box, QEvent::MouseMove, inBox + QPoint(80, 30), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(box->pos(), QPoint(180, 130));

    // Dragged above the desktop's top, it is put back there on release, x kept.
    sendMouse(box, QEvent::MouseMove, inBox + QPoint(20, -300), Qt::NoButton, Qt::LeftButton);
    // Travel counts from the press, not from the previous move: 100 + 20 and 100 - 300. While the
    // button is held the box may leave the top; the correction waits for the release.
    QCOMPARE(box->pos(), QPoint(120, -200));
    sendMouse(box, QEvent::MouseButtonRelease, inBox + QPoint(20, -300), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(box->pos(), QPoint(120, desktopTop));

    // Without the button held the box stays.
    sendMouse(box, QEvent::MouseMove, inBox + QPoint(200, 200), Qt::NoButton, Qt::NoButton);
    QCOMPARE(box->pos(), QPoint(120, desktopTop));
}

PELTO_QTEST_MAIN(TestIWidget)
#include "tst_iwidget.moc"
