/*
 * Drives the screen-cut flow and the enlarged-picture view with synthetic input and checks what
 * comes out. The cut tests start a capture on a made-up 800 by 600 picture, drag out a selection,
 * act on the bar that appears and read the outcome from signal_quit: a path after a send, an empty
 * string after the other endings. The zoom tests write pictures into a shared temporary folder and
 * open them in a ShowEnlargeImage. Captures, dialog handler and cut files are dropped by cleanup
 * after each run, so no run depends on an earlier one.
 */
#include "chat/ShowEnlargeImage.h"
#include "chat/WidgetCut.h"
#include "chat/WidgetScreen.h"
#include "core/Paths.h"
#include "tests/support/TestMain.h"
#include "widgets/FileDialogGate.h"

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>

namespace {

// Every pixel tells where it came from, so a cut can be checked against its source area.
QImage screenPicture(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    // Red and green hold x and y modulo 256, and blue packs the two 256-pixel block numbers, so
    // colours stay unique up to 4096 by 4096. Pixel (300, 230) becomes (44, 230, 16): 300 - 256 =
    // 44, and blue is 1 * 16 + 0.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
    return image;
}

// Takes a global position and maps it to the widget, because the event carries both. A release
// reports no button as still held, while press and move report it as down. Delivery is
// synchronous, so the handlers have run when this returns.
void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &global, Qt::MouseButton button)
{
    QMouseEvent event(type, widget->mapFromGlobal(global), global, button,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void drag(WidgetScreen *screen, const QPoint &from, const QPoint &to, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(screen, QEvent::MouseButtonPress, from, button);
    sendMouse(screen, QEvent::MouseMove, (from + to) / 2, button);
    sendMouse(screen, QEvent::MouseMove, to, button);
    sendMouse(screen, QEvent::MouseButtonRelease, to, button);
}

// A folder that does not exist lists as empty, which is the state cleanup leaves, so an empty list
// means that no cut was written since.
QStringList cutFiles()
{
    return QDir(cutImageDir()).entryList(QDir::Files);
}

// QRect's bottomRight() is the last pixel inside, here (299, 229), so a drag that should give this
// area ends one further, at (300, 230).
const QRect kSelection(100, 80, 200, 150);

} // namespace

// Qt Test calls the private slots itself: initTestCase once at the start, cleanup after each test
// function and each data row, and a slot ending in _data beforehand to supply the rows of its
// namesake.
class TestScreenCut : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void dragDirections_data();
    void dragDirections();
    void sendWritesTheAreaUnderTheBar();
    void endsWithoutAPath_data();
    void endsWithoutAPath();
    void clickWithoutDragDoesNothing();
    void zoomSteps();
    void opensFitted_data();
    void opensFitted();
    void unreadablePictureStaysEmpty();

private:
    WidgetScreen *startCapture();

    QImage m_picture;
    std::unique_ptr<WidgetScreen> m_screen;
    // Lives as long as the test object, so files stay from one test to the next and each test
    // needs file names of its own.
    QTemporaryDir m_dir;
};

void TestScreenCut::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_picture = screenPicture(QSize(800, 600));
    // The source is static and captures this: it serves every screen made afterwards and relies on
    // the test object outliving them.
    WidgetScreen::setScreenSource([this] { return QPixmap::fromImage(m_picture); });
}

void TestScreenCut::cleanup()
{
    m_screen.reset();
    // The handler set in endsWithoutAPath refers to that function's locals, which are gone by now,
    // so it must not stay installed.
    FileDialogGate::setHandler({});
    QDir(cutImageDir()).removeRecursively();
    // The bar goes with a deferred delete.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The returned pointer is borrowed: m_screen owns the screen, so it is valid until cleanup or the
// next call.
WidgetScreen *TestScreenCut::startCapture()
{
    m_screen = std::make_unique<WidgetScreen>();
    m_screen->startCapture();
    return m_screen.get();
}

void TestScreenCut::dragDirections_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    // The rows draw one rectangle from its four corners. From (100, 230) to (300, 80), for
    // instance, the result must be normalised to left 100, top 80, width 300 - 100 = 200 and
    // height 230 - 80 = 150.
    QTest::newRow("down right") << kSelection.topLeft() << QPoint(300, 230);
    QTest::newRow("up left") << QPoint(300, 230) << kSelection.topLeft();
    QTest::newRow("up right") << QPoint(100, 230) << QPoint(300, 80);
    QTest::newRow("down left") << QPoint(300, 80) << QPoint(100, 230);
}

void TestScreenCut::dragDirections()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    WidgetScreen *screen = startCapture();
    drag(screen, from, to);

    QCOMPARE(screen->selection(), kSelection);
    auto *preview = screen->findChild<QLabel *>(QStringLiteral("labelCutImage"));
    QVERIFY(preview && !preview->isHidden());
    QCOMPARE(QRect(preview->mapTo(screen, QPoint(0, 0)), preview->size()), kSelection);
    WidgetCut *bar = screen->cutBar();
    QVERIFY(bar);
    // The bar starts 20 pixels above the selection, at y = 80 - 20 = 60, while its cut area is the
    // selection itself.
    QCOMPARE(bar->pos(), QPoint(kSelection.left(), kSelection.top() - 20));
    QCOMPARE(bar->cutArea(), kSelection);
    QCOMPARE(bar->findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("200 * 150"));
}

void TestScreenCut::sendWritesTheAreaUnderTheBar()
{
    WidgetScreen *screen = startCapture();
    QSignalSpy quit(screen, &WidgetScreen::signal_quit);
    drag(screen, kSelection.topLeft(), kSelection.bottomRight() + QPoint(1, 1));
    WidgetCut *bar = screen->cutBar();
    QVERIFY(bar);

    // Dragging the bar takes the preview along; the area under its new place is sent.
    bar->move(150, 100);
    // The 20-pixel offset holds after the move too: a bar at (150, 100) means an area starting at
    // (150, 120), with its size unchanged.
    const QRect moved(150, 120, 200, 150);
    QCOMPARE(screen->selection(), moved);
    QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("btnSend")), Qt::LeftButton);

    QCOMPARE(quit.count(), 1);
    const QString path = quit.at(0).at(0).toString();
    const QFileInfo info(path);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{17}\\.png$")).match(info.fileName()).hasMatch(), qPrintable(path));
    QCOMPARE(info.absolutePath(), QFileInfo(cutImageDir()).absoluteFilePath());
    QVERIFY(info.isAbsolute());
    const QImage sent(path);
    QCOMPARE(sent.size(), moved.size());
    // Two opposite corners pin down both position and extent. Pixel (199, 149) of the cut is (349,
    // 269) on the screen, coloured (93, 13, 17), and PNG is lossless, so the colours compare
    // exactly.
    QCOMPARE(sent.pixel(0, 0), m_picture.pixel(moved.topLeft()));
    QCOMPARE(sent.pixel(199, 149), m_picture.pixel(moved.bottomRight()));

    QVERIFY(screen->screenPicture().isNull());
    QVERIFY(screen->isHidden());
    QVERIFY(!QFile::exists(QDir::home().filePath(QStringLiteral("screen.png"))));
}

void TestScreenCut::endsWithoutAPath_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("escape on the screen") << "screenEscape";
    QTest::newRow("right button on the screen") << "screenRight";
    QTest::newRow("escape on the bar") << "barEscape";
    QTest::newRow("right button on the bar") << "barRight";
    QTest::newRow("cancel button") << "cancel";
    QTest::newRow("save") << "save";
    QTest::newRow("save dialog cancelled") << "saveCancelled";
}

void TestScreenCut::endsWithoutAPath()
{
    QFETCH(QString, how);
    // The row's key names the file, so a picture saved by one row cannot satisfy or upset the
    // existence check of another.
    const QString savedPath = m_dir.filePath(QStringLiteral("%1.png").arg(how));
    // An empty list stands for a cancelled dialog; any request other than saving a file gets the
    // same answer.
    FileDialogGate::setHandler([&](const FileDialogGate::Request &request) {
        if (request.kind != FileDialogGate::SaveFile || how == QLatin1String("saveCancelled"))
            return QStringList();
        return QStringList {savedPath};
    });
    WidgetScreen *screen = startCapture();
    // The spy must exist before the drag, since in the right-button row the drag's own release
    // already ends the capture.
    QSignalSpy quit(screen, &WidgetScreen::signal_quit);
    const bool onScreen = how == QLatin1String("screenEscape");
    if (!onScreen) {
        // The right button ends at the release that closes the drag.
        drag(screen, kSelection.topLeft(), kSelection.bottomRight() + QPoint(1, 1),
            how == QLatin1String("screenRight") ? Qt::RightButton : Qt::LeftButton);
    }
    WidgetCut *bar = screen->cutBar();
    // The right-button row has no branch here because it is already over. In the barRight row the
    // bar's corner is at (100, 60), so the click at (5, 40) lands on screen point (105, 100),
    // within the selected area.
    if (how == QLatin1String("screenEscape"))
        QTest::keyClick(screen, Qt::Key_Escape);
    else if (how == QLatin1String("barEscape"))
        QTest::keyClick(bar, Qt::Key_Escape);
    else if (how == QLatin1String("barRight"))
        QTest::mouseClick(bar, Qt::RightButton, Qt::NoModifier, QPoint(5, 40));
    else if (how == QLatin1String("cancel"))
        QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    else if (how.startsWith(QLatin1String("save")))
        QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("btnSave")), Qt::LeftButton);

    QCOMPARE(quit.count(), 1);
    // Saving ends like a cancel for the listener: the file goes where the dialog said, and its
    // path is not reported.
    QCOMPARE(quit.at(0).at(0).toString(), QString());
    QVERIFY(screen->isHidden());
    QVERIFY(screen->screenPicture().isNull());
    QVERIFY(cutFiles().isEmpty());
    QVERIFY(!QFile::exists(QDir::home().filePath(QStringLiteral("screen.png"))));
    if (how == QLatin1String("save"))
        QCOMPARE(QImage(savedPath).size(), kSelection.size());
    else
        QVERIFY(!QFile::exists(savedPath));
}

void TestScreenCut::clickWithoutDragDoesNothing()
{
    WidgetScreen *screen = startCapture();
    QSignalSpy quit(screen, &WidgetScreen::signal_quit);
    // Without movement there is no selection, so even the right button, which ends the capture
    // after a real drag, must leave it running with its picture kept.
    sendMouse(screen, QEvent::MouseButtonPress, QPoint(50, 50), Qt::RightButton);
    sendMouse(screen, QEvent::MouseButtonRelease, QPoint(50, 50), Qt::RightButton);
    QCOMPARE(quit.count(), 0);
    QVERIFY(!screen->cutBar());
    QVERIFY(!screen->screenPicture().isNull());
}

void TestScreenCut::zoomSteps()
{
    const QString path = m_dir.filePath(QStringLiteral("narrow.png"));
    QVERIFY(screenPicture(QSize(500, 300)).save(path));
    ShowEnlargeImage view;
    view.showImage(path);
    QCOMPARE(view.zoom(), 1.0);
    auto *label = view.findChild<QLabel *>(QStringLiteral("labelShowImage"));
    auto *zoomIn = view.findChild<QPushButton *>(QStringLiteral("btnZoomIn"));
    auto *zoomOut = view.findChild<QPushButton *>(QStringLiteral("btnZoomOut"));
    // The step is 0.2, so 4.0 is (4.0 - 1.0) / 0.2 = 15 clicks away: 14 reach about 3.8, the
    // fifteenth reaches the limit and the sixteenth changes nothing.
    for (int i = 0; i < 14; ++i)
        QTest::mouseClick(zoomIn, Qt::LeftButton);
    QVERIFY(view.zoom() < 4.0);
    QTest::mouseClick(zoomIn, Qt::LeftButton);
    QCOMPARE(view.zoom(), 4.0);
    QTest::mouseClick(zoomIn, Qt::LeftButton);
    QCOMPARE(view.zoom(), 4.0);
    QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(2000, 1200));

    // Going from 4.0 down to 0.2 takes 19 steps; the 11 clicks left over check that the zoom stays
    // at its lower limit.
    for (int i = 0; i < 30; ++i)
        QTest::mouseClick(zoomOut, Qt::LeftButton);
    QCOMPARE(view.zoom(), 0.2);
    QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(100, 60));

    // The wheel zooms like the buttons: up in, down out.
    QWheelEvent up(QPointF(10, 10), view.mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &up);
    QCOMPARE(view.zoom(), 0.4);
    QWheelEvent down(QPointF(10, 10), view.mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &down);
    QCOMPARE(view.zoom(), 0.2);

    // A click anywhere closes it.
    view.show();
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(view.isHidden());
}

void TestScreenCut::opensFitted_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QSize>("shown");
    // The rows lie around a width of 730: a narrower picture is not enlarged, a wider one shrinks
    // to fit. For 1460 by 400 the zoom is 730 / 1460 = 0.5, which gives a height of 200.
    QTest::newRow("narrower than the window") << QSize(500, 300) << 1.0 << QSize(500, 300);
    QTest::newRow("twice the window") << QSize(1460, 400) << 0.5 << QSize(730, 200);
    QTest::newRow("exactly the window") << QSize(730, 100) << 1.0 << QSize(730, 100);
}

void TestScreenCut::opensFitted()
{
    QFETCH(QSize, size);
    QFETCH(double, zoom);
    QFETCH(QSize, shown);
    const QString path = m_dir.filePath(QStringLiteral("fit.png"));
    QVERIFY(screenPicture(size).save(path));
    ShowEnlargeImage view;
    view.showImage(path);
    QCOMPARE(view.zoom(), zoom);
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("labelShowImage"))->pixmap(Qt::ReturnByValue).size(), shown);
}

void TestScreenCut::unreadablePictureStaysEmpty()
{
    const QString path = m_dir.filePath(QStringLiteral("broken.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Only the first bytes resemble a PNG, so the file exists and opens but cannot be decoded.
    file.write("\x89PNG not really");
    file.close();
    ShowEnlargeImage view;
    view.showImage(path);
    // Zooming with no picture loaded must neither fail nor put anything into the label.
    view.on_btnZoomIn_clicked();
    auto *label = view.findChild<QLabel *>(QStringLiteral("labelShowImage"));
    QVERIFY(label->pixmap(Qt::ReturnByValue).isNull());
}

PELTO_QTEST_MAIN(TestScreenCut)
#include "tst_screencut.moc"
