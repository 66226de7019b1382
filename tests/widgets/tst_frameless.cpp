/*
 * Feeds hand-built mouse and hover events to windows and checks how they are resized, moved and
 * given cursors. Plain QWidgets with a FrameLess attached cover the zones, the drags, the minimum
 * width and the maximised state; BaseMainWidget covers the desktop bounds, the first placement on
 * screen and the log messages. Test points are global coordinates, turned into window coordinates
 * at the moment of sending. The events go through sendEvent, which returns after the window has
 * handled them, so the geometry can be compared straight away.
 */
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "widgets/BaseMainWidget.h"
#include "widgets/FrameLess.h"

#include <QGuiApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>

using pelto::test::MessageCapture;

namespace {

// QRect::right() is left + width - 1, so the last column is 499 and the last row 399. The expected
// sizes in the drag rows are counted from these two numbers.
const QRect kStart(100, 100, 400, 300);

// Mouse events carry window coordinates computed from where the window is at that moment, as
// the window system would deliver them.
void sendMouse(
    QWidget *window, QEvent::Type type, const QPoint &global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The global point 102,250 becomes 2,150 while the window is at 100,100. Once a move has
    // shifted the window, the same global point gives another local one, so this can't be computed
    // once per drag.
    const QPoint local = global - window->geometry().topLeft();
    // The local point is passed twice, as widget position and as window position, since the
    // receiver is the window itself.
    QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

// One press, one jump to the end point, one release. The Move event names no button and carries
// the held one in buttons; the release names the button but no longer lists it as held, which is
// how Qt reports real input.
void drag(QWidget *window, const QPoint &from, const QPoint &to, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(window, QEvent::MouseButtonPress, from, button, button);
    sendMouse(window, QEvent::MouseMove, to, Qt::NoButton, button);
    sendMouse(window, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

void hover(QWidget *window, const QPoint &global)
{
    const QPoint local = global - window->geometry().topLeft();
    // The old position equals the new one, so what the window does can depend on the present point
    // but not on a distance travelled.
    QHoverEvent event(QEvent::HoverMove, local, local);
    QApplication::sendEvent(window, &event);
}

// The cursor the window shows, or ArrowCursor when none is set on it.
Qt::CursorShape shownCursor(const QWidget *window)
{
    // A widget without a cursor of its own reports an inherited one from cursor(), so WA_SetCursor
    // is what tells a cursor set by hovering from one that was unset again.
    return window->testAttribute(Qt::WA_SetCursor) ? window->cursor().shape() : Qt::ArrowCursor;
}

} // namespace

// Qt Test runs the private slots in the order declared here; a slot ending in _data supplies the
// rows for its namesake. Q_OBJECT in a .cpp file needs the .moc include at the end, or the class
// has no meta-object to link with.
class TestFrameLess : public QObject
{
    Q_OBJECT
private slots:
    void zones_data();
    void zones();
    void drags_data();
    void drags();
    void minimumSize_data();
    void minimumSize();
    void notResizable();
    void maximisedWindow();
    void boundedDrag_data();
    void boundedDrag();
    void baseMainWidgetLifecycle();
    void firstShowPlacement_data();
    void firstShowPlacement();
};

void TestFrameLess::zones_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("zone");
    QTest::addColumn<Qt::CursorShape>("cursor");

    // Window 100,100 400 x 300, border 5: right edge x 500, bottom edge y 400 (inclusive).
    QTest::newRow("left") << QPoint(102, 250) << int(FrameLess::Left) << Qt::SizeHorCursor;
    QTest::newRow("right") << QPoint(498, 250) << int(FrameLess::Right) << Qt::SizeHorCursor;
    // 500 is 100 + 400, one past QRect::right(), and is still expected to count as the right edge.
    QTest::newRow("right, outer end") << QPoint(500, 250) << int(FrameLess::Right) << Qt::SizeHorCursor;
    QTest::newRow("top") << QPoint(300, 102) << int(FrameLess::Top) << Qt::SizeVerCursor;
    QTest::newRow("bottom") << QPoint(300, 398) << int(FrameLess::Bottom) << Qt::SizeVerCursor;
    QTest::newRow("top-left") << QPoint(102, 102) << int(FrameLess::TopLeft) << Qt::SizeFDiagCursor;
    QTest::newRow("top-right") << QPoint(498, 102) << int(FrameLess::TopRight) << Qt::SizeBDiagCursor;
    QTest::newRow("bottom-left") << QPoint(102, 398) << int(FrameLess::BottomLeft) << Qt::SizeBDiagCursor;
    QTest::newRow("bottom-right") << QPoint(498, 398) << int(FrameLess::BottomRight) << Qt::SizeFDiagCursor;
    // The corners reach less than 5 px each way: 105,105 already belongs to the left band, while
    // one pixel higher, at 105,104, the top band answers.
    QTest::newRow("5 px from the top-left corner") << QPoint(105, 105) << int(FrameLess::Left) << Qt::SizeHorCursor;
    QTest::newRow("5 px from the bottom-right corner")
        << QPoint(495, 395) << int(FrameLess::Right) << Qt::SizeHorCursor;
    QTest::newRow("5 px along the top, 4 down") << QPoint(105, 104) << int(FrameLess::Top) << Qt::SizeVerCursor;
    QTest::newRow("inside") << QPoint(300, 250) << int(FrameLess::None) << Qt::ArrowCursor;
    // 105 is the last column of the left band, so 106 is the first one that gives no zone.
    QTest::newRow("6 px inside the left edge") << QPoint(106, 250) << int(FrameLess::None) << Qt::ArrowCursor;
    QTest::newRow("outside") << QPoint(99, 250) << int(FrameLess::None) << Qt::ArrowCursor;
}

void TestFrameLess::zones()
{
    QFETCH(QPoint, point);
    QFETCH(int, zone);
    QFETCH(Qt::CursorShape, cursor);
    QWidget window;
    window.setGeometry(kStart);
    FrameLess frameLess(&window);
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    // zoneAt takes the global point, unlike the events, which carry a window position.
    QCOMPARE(frameLess.zoneAt(point), zone);

    // A cursor from an earlier hover is replaced or unset.
    hover(&window, QPoint(102, 250));
    hover(&window, point);
    QCOMPARE(shownCursor(&window), cursor);
}

// A resized edge lands on the cursor itself, while the opposite edge stays put; a move shifts the
// window by the cursor's travel. In the row that does both, the right edge is still the 499 from
// before the drag, so the width is 499 - 55 + 1 = 445.
void TestFrameLess::drags_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("button");
    QTest::addColumn<QRect>("geometry");

    // The left edge goes to 53, not to 100 - 50 = 50: the 3 px between the edge and the press are
    // not kept. Width is 499 - 53 + 1 = 447.
    QTest::newRow("3 px inside the left edge resizes")
        << QPoint(103, 250) << QPoint(53, 250) << int(Qt::LeftButton) << QRect(53, 100, 447, 300);
    QTest::newRow("10 px inside the left edge moves")
        << QPoint(110, 250) << QPoint(60, 250) << int(Qt::LeftButton) << QRect(50, 100, 400, 300);
    // In the move rectangle and in the left band: moved, then the left edge follows the cursor.
    QTest::newRow("exactly 5 px inside the left edge moves and resizes")
        << QPoint(105, 250) << QPoint(55, 250) << int(Qt::LeftButton) << QRect(55, 100, 445, 300);
    // Unlike its twin on the left, this point lies outside the move rectangle. The right edge goes
    // to 545, which makes the width 545 - 100 + 1 = 446.
    QTest::newRow("5 px inside the right edge only resizes")
        << QPoint(495, 250) << QPoint(545, 250) << int(Qt::LeftButton) << QRect(100, 100, 446, 300);
    QTest::newRow("top edge") << QPoint(300, 102) << QPoint(300, 80) << int(Qt::LeftButton) << QRect(100, 80, 400, 320);
    QTest::newRow("bottom-right corner") << QPoint(498, 398) << QPoint(598, 448) << int(Qt::LeftButton)
                                         << QRect(100, 100, 499, 349);
    // Both edges follow the cursor: width 548 - 100 + 1 = 449, height 399 - 52 + 1 = 348, with the
    // bottom left at 399.
    QTest::newRow("top-right corner") << QPoint(498, 102) << QPoint(548, 52) << int(Qt::LeftButton)
                                      << QRect(100, 52, 449, 348);
    QTest::newRow("bottom-left corner") << QPoint(102, 398) << QPoint(52, 448) << int(Qt::LeftButton)
                                        << QRect(52, 100, 448, 349);
    // The travel is +30,-40, so 100,100 becomes 130,60 and the size is kept.
    QTest::newRow("move from the middle")
        << QPoint(300, 250) << QPoint(330, 210) << int(Qt::LeftButton) << QRect(130, 60, 400, 300);
    QTest::newRow("right button does nothing")
        << QPoint(300, 250) << QPoint(330, 210) << int(Qt::RightButton) << kStart;
}

void TestFrameLess::drags()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, button);
    QWidget window;
    window.setGeometry(kStart);
    FrameLess frameLess(&window);
    drag(&window, from, to, Qt::MouseButton(button));
    QTEST(window.frameGeometry(), "geometry");

    // After the release a plain move only hovers.
    sendMouse(&window, QEvent::MouseMove, to + QPoint(40, 40), Qt::NoButton, Qt::NoButton);
    // If the press were still remembered, the extra 40 px of travel would show up in the geometry
    // here.
    QTEST(window.frameGeometry(), "geometry");
}

void TestFrameLess::minimumSize_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("geometry");

    // Window 100,100 500 x 300 with a minimum width of 400.
    QTest::newRow("right edge below the minimum") << QPoint(598, 250) << QPoint(350, 250) << QRect(100, 100, 400, 300);
    // The right edge is at 599, so a left edge at 450 would leave 150 px. The whole step is
    // dropped and the window keeps its 500 px; it is not shrunk to the minimum as on the right
    // side.
    QTest::newRow("left edge below the minimum") << QPoint(102, 250) << QPoint(450, 250) << QRect(100, 100, 500, 300);
    // 599 - 200 + 1 is exactly 400, so the minimum itself is still accepted.
    QTest::newRow("left edge down to the minimum") << QPoint(102, 250) << QPoint(200, 250) << QRect(200, 100, 400, 300);
}

void TestFrameLess::minimumSize()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QWidget window;
    window.setMinimumWidth(400);
    window.setGeometry(100, 100, 500, 300);
    FrameLess frameLess(&window);
    drag(&window, from, to);
    QTEST(window.frameGeometry(), "geometry");
}

void TestFrameLess::notResizable()
{
    QWidget window;
    window.setGeometry(kStart);
    FrameLess frameLess(&window);
    frameLess.setResizable(false);

    hover(&window, QPoint(102, 250));
    QCOMPARE(shownCursor(&window), Qt::ArrowCursor);
    QCOMPARE(frameLess.zoneAt(QPoint(102, 102)), int(FrameLess::None));

    // Turning resizing off does not widen the move rectangle: a press 2 px inside the edge now
    // does nothing.
    drag(&window, QPoint(102, 250), QPoint(52, 250));
    QCOMPARE(window.frameGeometry(), kStart);
    // 105 is in both the move rectangle and the left band. With the band switched off just the
    // move remains, so the window shifts by 50 and keeps its width.
    drag(&window, QPoint(105, 250), QPoint(55, 250));
    QCOMPARE(window.frameGeometry(), kStart.translated(-50, 0));
}

void TestFrameLess::maximisedWindow()
{
    QWidget window;
    window.setGeometry(kStart);
    FrameLess frameLess(&window);
    // Hovering first puts a resize cursor on the window, so the arrow expected after maximising
    // proves that it was taken away.
    hover(&window, QPoint(102, 250));
    QCOMPARE(shownCursor(&window), Qt::SizeHorCursor);

    window.setWindowState(Qt::WindowMaximized);
    hover(&window, QPoint(102, 250));
    QCOMPARE(shownCursor(&window), Qt::ArrowCursor);

    // Hovering offers no resize here, yet the drag still acts on the left edge: a move would end
    // at 50, and the edge following the cursor ends at 52.
    drag(&window, QPoint(102, 250), QPoint(52, 250));
    QCOMPARE(window.frameGeometry().left(), 52);
}

void TestFrameLess::boundedDrag_data()
{
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QString>("side");

    QTest::newRow("far left") << QPoint(-5000, 250) << "left";
    QTest::newRow("far right") << QPoint(5000, 250) << "right";
    QTest::newRow("far up") << QPoint(300, -5000) << "top";
    QTest::newRow("far down") << QPoint(300, 5000) << "bottom";
}

void TestFrameLess::boundedDrag()
{
    QFETCH(QPoint, to);
    QFETCH(QString, side);
    // The virtual geometry covers the whole desktop, which may span several screens.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    QVERIFY(desktop.width() > 0 && desktop.height() > 0);
    BaseMainWidget window;
    window.setGeometry(kStart);
    drag(&window, QPoint(300, 250), to);

    // 50 px of the window stay on the desktop.
    const QRect frame = window.frameGeometry();
    // The press was in the middle of the window, so the bound must shift the window and not
    // squeeze it.
    QCOMPARE(frame.size(), kStart.size());
    if (side == QLatin1String("left"))
        QCOMPARE(frame.right() + 1, 50);
    else if (side == QLatin1String("right"))
        QCOMPARE(frame.left(), desktop.width() - 50);
    else if (side == QLatin1String("top"))
        QCOMPARE(frame.bottom() + 1, 50);
    else
        QCOMPARE(frame.top(), desktop.height() - 50);
}

void TestFrameLess::firstShowPlacement_data()
{
    QTest::addColumn<QRect>("parentGeometry");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no parent: screen centre") << QRect() << QSize(400, 300) << false << "screen centre";
    QTest::newRow("parent in the middle: its centre")
        << QRect(100, 80, 500, 400) << QSize(300, 200) << false << "parent centre";
    // Centred on its parent this window would run from about x 450 to 950, so on a narrower screen
    // it has to be pushed back.
    QTest::newRow("parent at the right edge: whole on screen")
        << QRect(600, 100, 200, 300) << QSize(500, 260) << false << "on screen";
    // Needs a screen smaller than 3000 x 2000 in both directions; as the window can't fit, its
    // top-left corner is what must stay reachable.
    QTest::newRow("larger than the screen: top-left on screen") << QRect() << QSize(3000, 2000) << false << "top-left";
    QTest::newRow("placed by its opener: left where it was") << QRect() << QSize(300, 200) << true << "kept";
}

void TestFrameLess::firstShowPlacement()
{
    QFETCH(QRect, parentGeometry);
    QFETCH(QSize, size);
    QFETCH(bool, moved);
    QFETCH(QString, expected);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Declared before the window so that it is destroyed after it. The other way round, the parent
    // would delete a child that lives on the stack.
    QWidget parent;
    if (parentGeometry.isValid()) {
        parent.setGeometry(parentGeometry.translated(area.topLeft()));
        parent.show();
    }
    BaseMainWidget window(parentGeometry.isValid() ? &parent : nullptr);
    // With a parent and no window flag it would be embedded in the parent instead of being placed
    // on the screen.
    window.setWindowFlag(Qt::Window);
    window.resize(size);
    if (moved)
        window.move(area.topLeft() + QPoint(7, 9));
    window.show();
    const QRect placed = window.frameGeometry();
    if (expected == QLatin1String("screen centre"))
        QCOMPARE(placed.center(), area.center());
    else if (expected == QLatin1String("parent centre"))
        QCOMPARE(placed.center(), parent.frameGeometry().center());
    else if (expected == QLatin1String("on screen"))
        QVERIFY(area.contains(placed));
    else if (expected == QLatin1String("top-left"))
        QCOMPARE(placed.topLeft(), area.topLeft());
    else
        QCOMPARE(placed.topLeft(), area.topLeft() + QPoint(7, 9));

    // A window shown again stays where the user left it.
    window.hide();
    window.move(area.topLeft() + QPoint(3, 4));
    window.show();
    QCOMPARE(window.pos(), area.topLeft() + QPoint(3, 4));
}

void TestFrameLess::baseMainWidgetLifecycle()
{
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // Must be in place before the constructor runs, since the first messages come from there.
    MessageCapture capture;
    auto *window = new BaseMainWidget;
    // Kept as text because the last message is looked up after the window has been deleted.
    const QString address = QString::number(reinterpret_cast<quintptr>(window), 16);
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("BaseMainWidget created:0x%1").arg(address)));
    QVERIFY(capture.hasMessage(QtInfoMsg,
        QStringLiteral("BaseMainWidget desktop_width = %1, desktop_height = %2.")
            .arg(desktop.width())
            .arg(desktop.height())));
    QVERIFY(window->autoFillBackground());
    QVERIFY(!window->windowIcon().pixmap(32, 32).isNull());
    QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));

    // Fixed-size windows turn resizing off through the base.
    window->setGeometry(kStart);
    window->setResizable(false);
    hover(window, QPoint(102, 250));
    QCOMPARE(shownCursor(window), Qt::ArrowCursor);

    QSignalSpy closed(window, &BaseMainWidget::signal_close);
    // close() delivers a close event even to a window that was not shown, and without
    // WA_DeleteOnClose it leaves the object alive for the delete below.
    window->close();
    QCOMPARE(closed.count(), 1);
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("BaseMainWidget closeEvent:0x%1").arg(address)));

    delete window;
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("BaseMainWidget destructed:0x%1").arg(address)));
}

PELTO_QTEST_MAIN(TestFrameLess)
#include "tst_frameless.moc"
