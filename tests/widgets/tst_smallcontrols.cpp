/*
 * Exercises small input and display widgets by feeding them events and reading back their signals
 * and state. Mouse, enter and leave events are mostly sent straight to the widget, which works
 * without showing it and returns once the event is handled; only behaviour that depends on a shown
 * window, such as eliding or popups, waits for exposure. The combo box test is the most involved:
 * it first records how a plain QComboBox behaves with and without the slide effect, then holds the
 * custom one against that record.
 */
#include "tests/support/TestMain.h"
#include "widgets/ClickableLabel.h"
#include "widgets/ColorButton.h"
#include "widgets/EllipsisLabel.h"
#include "widgets/LineEditEx.h"
#include "widgets/QFrameEx.h"
#include "widgets/QLabelEx.h"
#include "widgets/QPeltoComboBox.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <memory>

namespace {

// Delivers a bare event synchronously; sendEvent() does not take ownership, so the event can live
// on the stack.
void sendPlain(QWidget *widget, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(widget, &event);
}

// Returns whether the widget left the event accepted. On a press, buttons() includes the pressed
// button; on a release it no longer does, so the held set must be empty there to look like a real
// event.
bool sendMouse(QWidget *widget, QEvent::Type type, const QPoint &local, Qt::MouseButton button)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// The slide animation runs as a top-level widget of its own while the real list stays hidden.
bool isRolling()
{
    // The effect's class is private to Qt and cannot be named in a cast, so it is recognised by
    // its meta-object's class name.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](QWidget *widget) {
        return widget->isVisible() && qstrcmp(widget->metaObject()->className(), "QRollEffect") == 0;
    });
}

} // namespace

class TestSmallControls : public QObject
{
    Q_OBJECT
private slots:
    void clickableLabelClicksAfterDragOff();
    void pressLabelsAndFrames_data();
    void pressLabelsAndFrames();
    void ellipsisLabel();
    void lineEditEnterLeaveAndClicks();
    void colorButton();
    void comboPopup_data();
    void comboPopup();
};

void TestSmallControls::clickableLabelClicksAfterDragOff()
{
    QWidget window;
    window.resize(300, 200);
    auto *label = new ClickableLabel(&window);
    label->setGeometry(10, 10, 80, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy pressed(label, &ClickableLabel::pressed);
    QSignalSpy clicked(label, &ClickableLabel::clicked);

    // A real press on the label, the pointer dragged off, then released over the window: Qt delivers
    // the release to the label that took the press.
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(pressed.count(), 1);
    QTest::mouseMove(&window, QPoint(250, 150));
    // The window point (250, 150) maps to (240, 140) in the label, which is only 80x30, so the
    // release lies well outside it. The click counts all the same: what matters is the earlier
    // press, not where the button comes up.
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, label->mapFrom(&window, QPoint(250, 150)));
    QCOMPARE(clicked.count(), 1);

    // A release without a press does not click; a right-button press and release does.
    QVERIFY(sendMouse(label, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton));
    // The first click has used up its press, so a lone release is accepted but adds nothing to the
    // count.
    QCOMPARE(clicked.count(), 1);
    QVERIFY(sendMouse(label, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton));
    QVERIFY(sendMouse(label, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::RightButton));
    QCOMPARE(clicked.count(), 2);
}

void TestSmallControls::pressLabelsAndFrames_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("left") << int(Qt::LeftButton);
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
}

void TestSmallControls::pressLabelsAndFrames()
{
    QFETCH(int, button);
    QLabelEx label;
    QFrameEx frame;
    QSignalSpy labelClicked(&label, &QLabelEx::clicked);
    QSignalSpy frameClicked(&frame, &QFrameEx::Clicked);
    // Only a press is sent, and one signal is expected from it: these two widgets report a click
    // on press, for each of the three buttons, unlike ClickableLabel, which waits for the release.
    sendMouse(&label, QEvent::MouseButtonPress, QPoint(1, 1), Qt::MouseButton(button));
    sendMouse(&frame, QEvent::MouseButtonPress, QPoint(1, 1), Qt::MouseButton(button));
    QCOMPARE(labelClicked.count(), 1);
    QCOMPARE(frameClicked.count(), 1);

    // Set through the property system on purpose: if rotation were not a declared property,
    // setProperty() would just store a dynamic one and the getter would not show 90.
    label.setProperty("rotation", 90);
    QCOMPARE(label.rotation(), 90);
}

void TestSmallControls::ellipsisLabel()
{
    const QString title = QStringLiteral("Reading club: the adventures of a very curious little fox");
    EllipsisLabel label;
    label.setText(title);
    const QFontMetrics metrics(label.font());
    const int full = metrics.horizontalAdvance(title);
    // A third of the full text width forces elision whatever font is in use.
    label.resize(full / 3, 30);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));

    const QString narrow = label.elidedText();
    QVERIFY2(narrow.endsWith(QChar(0x2026)), qPrintable(narrow));
    // The ellipsis is a single character, so dropping one character must leave a plain prefix of
    // the title.
    QVERIFY(title.startsWith(narrow.chopped(1)));
    QVERIFY(metrics.horizontalAdvance(narrow) <= label.width());
    // Only the painted text is shortened; text() keeps the whole title, or widening the label
    // could not bring the rest back.
    QCOMPARE(label.text(), title);
    // With the Ignored policy a layout may make the label narrower than its text, which is when
    // eliding is needed.
    QCOMPARE(label.sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);

    label.resize(full * 2 / 3, 30);
    // The label is visible, so resize() delivers its resize event at once and the new elided text
    // can be read without waiting.
    const QString wider = label.elidedText();
    QVERIFY(wider.length() > narrow.length());
    QVERIFY(title.startsWith(wider.chopped(1)));

    label.resize(full + 10, 30);
    QCOMPARE(label.elidedText(), title);
    QCOMPARE(label.text(), title);
}

void TestSmallControls::lineEditEnterLeaveAndClicks()
{
    LineEditEx edit;
    QSignalSpy in(&edit, &LineEditEx::signal_mouseIn);
    QSignalSpy out(&edit, &LineEditEx::signal_mouseOut);
    QSignalSpy clicked(&edit, &LineEditEx::clicked);

    sendPlain(&edit, QEvent::Enter);
    // A second enter without a leave in between must not signal again; after the leave below, an
    // enter counts once more.
    sendPlain(&edit, QEvent::Enter);
    QCOMPARE(in.count(), 1);
    QCOMPARE(edit.cursor().shape(), Qt::ForbiddenCursor);
    sendPlain(&edit, QEvent::Leave);
    QCOMPARE(out.count(), 1);
    QCOMPARE(edit.cursor().shape(), Qt::ArrowCursor);
    sendPlain(&edit, QEvent::Enter);
    QCOMPARE(in.count(), 2);

    sendMouse(&edit, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::RightButton);
    sendMouse(&edit, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::MiddleButton);
    QCOMPARE(clicked.count(), 0);
    // The click comes from a left-button release alone; no press is sent before it.
    sendMouse(&edit, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

void TestSmallControls::colorButton()
{
    const QString sheet = QStringLiteral("border-image: url(:/image/button/radio_sel.png);");
    ColorButton button(3, sheet, QColor(0xE6, 0x33, 0x33));
    QCOMPARE(button.parent(), nullptr);
    QCOMPARE(button.index(), 3);
    QCOMPARE(button.color(), QColor(0xE6, 0x33, 0x33));
    // Selecting must not touch the style sheet given to the constructor; the same comparison is
    // repeated after setSelected().
    QCOMPARE(button.styleSheet(), sheet);
    QVERIFY(!button.isSelected());
    button.setSelected(true);
    QVERIFY(button.isSelected());
    QCOMPARE(button.styleSheet(), sheet);
}

void TestSmallControls::comboPopup_data()
{
    QTest::addColumn<int>("comboWidth");
    QTest::addColumn<int>("items");
    // One combo narrower and one wider than the expected list width of 204, to show that the
    // list's width does not follow the combo's.
    QTest::newRow("narrow, one item") << 90 << 1;
    QTest::newRow("wide, many items") << 420 << 8;
}

void TestSmallControls::comboPopup()
{
    QFETCH(int, comboWidth);
    QFETCH(int, items);
    // The general switch has to be on as well, since Qt reports each single effect as off without
    // it. Both settings apply to the whole application.
    QApplication::setEffectEnabled(Qt::UI_General, true);
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, true);
    QVERIFY(QApplication::isEffectEnabled(Qt::UI_AnimateCombo));

    // A style that slides combo lists in when the effect is on (Fusion never does).
    std::unique_ptr<QStyle> sliding(QStyleFactory::create(QStringLiteral("Windows")));
    // create() returns null for a style that is not available. setStyle() does not take ownership,
    // so the style is declared before the window and thus destroyed after the combos that use it.
    QVERIFY(sliding);
    QWidget window;
    window.resize(800, 600);
    auto *combo = new QPeltoComboBox(&window);
    combo->setStyle(sliding.get());
    combo->setGeometry(100, 100, comboWidth, 30);
    for (int i = 0; i < items; ++i) {
        combo->addItem(QStringLiteral("Camera %1").arg(i));
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The reference combo shares the custom one's geometry, style and items, because Qt's
    // placement of the list depends on them.
    auto *plain = new QComboBox(&window);
    plain->setGeometry(combo->geometry());
    plain->setStyle(sliding.get());
    for (int i = 0; i < items; ++i) {
        plain->addItem(QStringLiteral("Camera %1").arg(i));
    }
    plain->show();
    // Where Qt puts the list when nothing slides, and that a plain combo slides when the effect is on.
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
    plain->showPopup();
    // The frame that holds the list is created when it is first needed, so it is looked up only
    // after showPopup().
    auto *plainContainer = plain->findChild<QFrame *>();
    QVERIFY(plainContainer);
    const int qtX = plainContainer->x();
    const int qtY = plainContainer->y();
    plain->hidePopup();
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, true);
    plain->showPopup();
    // While the list slides, the real container is still hidden. This proves that the effect works
    // here; otherwise the later check that the custom combo does not slide would pass for no
    // reason.
    QVERIFY(!plainContainer->isVisible());
    QVERIFY(isRolling());
    plain->hidePopup();
    // The slide must be over before the custom combo opens, or its leftover window would be
    // mistaken for the combo's own.
    QTRY_VERIFY(!isRolling());

    combo->showPopup();
    auto *container = combo->findChild<QFrame *>();
    QVERIFY(container);
    // The list is there at once although the effect is on for the application.
    QVERIFY(container->isVisible());
    QVERIFY(!isRolling());
    QCOMPARE(container->width(), 204);
    // The minimum height matters in the row with a single item, whose list would otherwise be
    // lower.
    QVERIFY(container->height() >= 72);
    // The list sits 14 to the right of Qt's own position and at the same height on the screen.
    QCOMPARE(container->x(), qtX + 14);
    QCOMPARE(container->y(), qtY);
    // The application's setting is back as it was.
    QVERIFY(QApplication::isEffectEnabled(Qt::UI_AnimateCombo));
    combo->hidePopup();
}

PELTO_QTEST_MAIN(TestSmallControls)
#include "tst_smallcontrols.moc"
