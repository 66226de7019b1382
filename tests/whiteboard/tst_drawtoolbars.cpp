// The drawing tool bars: which board the drawing buttons reach, what goes to the class window,
// and the enabled, hover and picture states the class window and the boards drive.
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "whiteboard/IDrawingBoard.h"
#include "whiteboard/ITeacherClassWindowTools.h"
#include "whiteboard/SignalBrushMgr.h"
#include "whiteboard/WidgetInteractionStudent.h"
#include "whiteboard/WidgetInteractionTeacher.h"

#include <QEvent>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

using pelto::test::MessageCapture;

namespace {

// Writes each button call down as text, in order, so one comparison shows which calls came, how
// often and in what sequence. It inherits QObject beside the interface so that
// drawingBoardObject() has an object to return.
class FakeBoard : public QObject, public IDrawingBoard
{
public:
    QObject *drawingBoardObject() override { return this; }
    void on_btnPen_clicked(bool checked) override
    {
        calls << (checked ? QStringLiteral("pen:true") : QStringLiteral("pen:false"));
    }
    void on_btnText_clicked() override { calls << QStringLiteral("text"); }
    void on_btnErase_clicked() override { calls << QStringLiteral("erase"); }
    void on_btnUndo_clicked() override { calls << QStringLiteral("undo"); }

    QStringList calls;
};

// Takes the place of the class window: a widget that also carries the tools interface, which is
// what a tool bar needs to find in the parent it is given. Clicks and hovers are logged as in
// FakeBoard, with the button's object name where one is passed in.
class FakeClassWindow : public QWidget, public ITeacherClassWindowTools
{
public:
    IDrawingBoard *drawingWhiteBoard() override { return whiteBoard; }
    IDrawingBoard *drawingCoursewareView() override { return courseware; }
    int getCurrentUserPaletteType() override { return paletteType; }
    void on_btnPen_clicked() override { calls << QStringLiteral("pen"); }
    void on_btnPen_hovered_changed(bool hovered) override
    {
        calls << (hovered ? QStringLiteral("hover:true") : QStringLiteral("hover:false"));
    }
    void on_btnColor_clicked() override { calls << QStringLiteral("color"); }
    void on_btnChat_clicked() override { calls << QStringLiteral("chat"); }
    void on_btnTrophy_clicked() override { calls << QStringLiteral("trophy"); }
    void slot_plan_btn_clicked(QPushButton *btn) override { calls << QStringLiteral("plan:") + btn->objectName(); }
    void slot_video_btn_clicked(QPushButton *btn) override { calls << QStringLiteral("video:") + btn->objectName(); }
    void slot_audio_btn_clicked(QPushButton *btn) override { calls << QStringLiteral("audio:") + btn->objectName(); }
    void slot_desktop_btn_clicked(QPushButton *btn) override
    {
        calls << QStringLiteral("desktop:") + btn->objectName();
    }

    IDrawingBoard *whiteBoard = nullptr;
    IDrawingBoard *courseware = nullptr;
    int paletteType = 1;
    QStringList calls;
};

// The parent serves to find the class window. routing() checks that the bar does not become its
// child, so the returned pointer is the sole owner.
std::unique_ptr<WidgetInteraction> makeToolBar(bool student, QWidget *parent)
{
    if (student)
        return std::make_unique<WidgetInteractionStudent>(parent);
    return std::make_unique<WidgetInteractionTeacher>(parent);
}

// Gives null for a name the bar lacks. The callers use the result unchecked, so each name must
// exist in that kind of bar.
QPushButton *button(WidgetInteraction *bar, const char *name)
{
    return bar->findChild<QPushButton *>(QLatin1String(name));
}

// Sends both events directly, so no real pointer or visible window is needed and the bar has
// handled them by the time this returns.
void hover(QPushButton *target)
{
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(target, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(target, &leave);
}

// teachingButtons() uses the position here as its row value, and its loops count to 4, so a button
// added here needs them changed too.
const char *const kTeachingButtons[]
    = {"btnTeachingPlan", "btnTeachingVideo", "btnTeachingAudio", "btnTeachingDesktop"};

} // namespace

// Each test builds its own bar and window. Only the SignalBrushMgr instance is shared, and Qt cuts
// a bar's connections to it when the bar is destroyed at the end of the test.
class TestDrawToolBars : public QObject
{
    Q_OBJECT

private slots:
    void routing_data();
    void routing();
    void connectionsNeedAClassWindow_data();
    void connectionsNeedAClassWindow();
    void classWindowButtons();
    void supervisionKeepsThePenOff();
    void penHover_data();
    void penHover();
    void drawToolsEnabled_data();
    void drawToolsEnabled();
    void teachingButtons_data();
    void teachingButtons();
    void colorButtonPicture_data();
    void colorButtonPicture();
    void penLookAndPlace();
};

void TestDrawToolBars::routing_data()
{
    QTest::addColumn<bool>("student");
    QTest::newRow("student") << true;
    QTest::newRow("teacher") << false;
}

void TestDrawToolBars::routing()
{
    QFETCH(bool, student);
    FakeClassWindow window;
    FakeBoard whiteBoard;
    FakeBoard courseware;
    window.whiteBoard = &whiteBoard;
    window.courseware = &courseware;
    auto bar = makeToolBar(student, &window);
    QVERIFY(!bar->parent());

    // click() flips the pen button, so it reports true only when it starts unchecked. Hence the
    // setChecked(false) before each further round, which emits no clicked() and so leaves no entry
    // in the lists.
    auto clickAll = [&bar, student] {
        button(bar.get(), "btnPen")->click();
        button(bar.get(), "btnErase")->click();
        button(bar.get(), "btnUndo")->click();
        if (!student)
            button(bar.get(), "btnText")->click();
    };
    const QStringList once
        = student ? QStringList {"pen:true", "erase", "undo"} : QStringList {"pen:true", "erase", "undo", "text"};

    SignalBrushMgr::instance()->emitSetBrushObject(COURSE_MATERIAL_PDF);
    clickAll();
    QCOMPARE(whiteBoard.calls, once);
    QCOMPARE(courseware.calls, QStringList());

    whiteBoard.calls.clear();
    button(bar.get(), "btnPen")->setChecked(false);
    SignalBrushMgr::instance()->emitSetBrushObject(COURSE_MATERIAL_ANIMATION);
    // Announced twice: each click still reaches the board once.
    SignalBrushMgr::instance()->emitSetBrushObject(COURSE_MATERIAL_ANIMATION);
    clickAll();
    // A new target takes the buttons away from the previous board, so one click does not draw on
    // both.
    QCOMPARE(whiteBoard.calls, QStringList());
    QCOMPARE(courseware.calls, once);

    // Another value changes nothing; a missing board is skipped.
    courseware.calls.clear();
    button(bar.get(), "btnPen")->setChecked(false);
    SignalBrushMgr::instance()->emitSetBrushObject(CourseMaterialType(7));
    // The window is asked for its board when the announcement comes, so the null set here counts:
    // the clicks reach neither the missing board nor the courseware view that was the target
    // before.
    window.whiteBoard = nullptr;
    SignalBrushMgr::instance()->emitSetBrushObject(COURSE_MATERIAL_PDF);
    clickAll();
    QCOMPARE(courseware.calls, QStringList());
    QCOMPARE(whiteBoard.calls, QStringList());
}

void TestDrawToolBars::connectionsNeedAClassWindow_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<bool>("classWindow");
    QTest::newRow("student in a class window") << true << true;
    QTest::newRow("student elsewhere") << true << false;
    QTest::newRow("teacher in a class window") << false << true;
    QTest::newRow("teacher elsewhere") << false << false;
}

void TestDrawToolBars::connectionsNeedAClassWindow()
{
    QFETCH(bool, student);
    QFETCH(bool, classWindow);
    FakeClassWindow window;
    QWidget plain;
    // A plain QWidget has no tools interface, so to the bar it is no class window, even though it
    // is a valid parent. The cast gives both branches one type.
    auto bar = makeToolBar(student, classWindow ? static_cast<QWidget *>(&window) : &plain);

    // disconnect() tells whether there was anything to cut.
    QCOMPARE(
        QObject::disconnect(SignalBrushMgr::instance(), &SignalBrushMgr::signal_setBrushObject, bar.get(), nullptr),
        classWindow);
    QCOMPARE(QObject::disconnect(bar.get(), &WidgetInteraction::signal_btnPen_hovered_changed, nullptr, nullptr),
        classWindow);
    for (const char *name : {"btnPen", "btnColor", "btnChat"})
        QCOMPARE(QObject::disconnect(button(bar.get(), name), &QPushButton::clicked, nullptr, nullptr), classWindow);
    if (!student)
        QCOMPARE(
            QObject::disconnect(button(bar.get(), "btnTrophy"), &QPushButton::clicked, nullptr, nullptr), classWindow);
}

void TestDrawToolBars::classWindowButtons()
{
    FakeClassWindow window;
    auto student = makeToolBar(true, &window);
    for (const char *name : {"btnPen", "btnColor", "btnChat"})
        button(student.get(), name)->click();
    hover(button(student.get(), "btnPen"));
    QCOMPARE(window.calls, QStringList({"pen", "color", "chat", "hover:true", "hover:false"}));

    window.calls.clear();
    WidgetInteractionTeacher teacherBar(&window);
    auto *teacher = &teacherBar;
    QSignalSpy trophy(teacher, &WidgetInteractionTeacher::signal_trophy_btn_clicked);
    QSignalSpy desktop(teacher, &WidgetInteractionTeacher::signal_desktop_btn_clicked);
    for (const char *name :
        {"btnTrophy", "btnTeachingPlan", "btnTeachingVideo", "btnTeachingAudio", "btnTeachingDesktop"})
        button(teacher, name)->click();
    QCOMPARE(window.calls,
        QStringList({"trophy", "plan:btnTeachingPlan", "video:btnTeachingVideo", "audio:btnTeachingAudio"}));
    // With a class window the trophy click goes straight to it, and the bar's own signal stays
    // silent.
    QCOMPARE(trophy.count(), 0);
    QCOMPARE(desktop.count(), 0);
    // isHidden() tells a button hidden on purpose; isVisible() would be false for all of them, as
    // the bar is never shown. click() works on a hidden button as well, so the desktop entry
    // missing above does not come from the hiding alone.
    QVERIFY(button(teacher, "btnTeachingDesktop")->isHidden());
}

void TestDrawToolBars::supervisionKeepsThePenOff()
{
    WidgetInteractionStudent bar(nullptr);
    // The first pair of calls shows that the slot normally switches both ways. After
    // disableDrawButtons() the same call has no effect, so a later permission cannot bring the pen
    // back.
    bar.slot_setEnablePenBtn(false);
    bar.slot_setEnablePenBtn(true);
    QVERIFY(button(&bar, "btnPen")->isEnabled());

    bar.disableDrawButtons();
    bar.slot_setEnablePenBtn(true);
    for (const char *name : {"btnPen", "btnErase", "btnColor", "btnUndo"})
        QVERIFY2(!button(&bar, name)->isEnabled(), name);
}

void TestDrawToolBars::penHover_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("reports");
    // A disabled pen goes silent on the student bar but still reports on the teacher bar, while
    // switching all the draw tools off silences both.
    QTest::newRow("student pen enabled") << true << QString() << 2;
    QTest::newRow("student pen disabled") << true << QStringLiteral("pen off") << 0;
    QTest::newRow("teacher pen disabled") << false << QStringLiteral("pen off") << 2;
    QTest::newRow("student tools off") << true << QStringLiteral("tools off") << 0;
    QTest::newRow("teacher tools off") << false << QStringLiteral("tools off") << 0;
    QTest::newRow("teacher tools back on") << false << QStringLiteral("tools off on") << 2;
}

void TestDrawToolBars::penHover()
{
    QFETCH(bool, student);
    QFETCH(QString, step);
    QFETCH(int, reports);
    auto bar = makeToolBar(student, nullptr);
    if (step == QLatin1String("pen off"))
        bar->slot_setEnablePenBtn(false);
    // The steps are read by their start and end: "tools off on" matches both tests and so switches
    // off and on again, while "pen off" ends in " off" and matches neither.
    if (step.startsWith(QLatin1String("tools off")))
        bar->setDrawToolsEnabled(false);
    if (step.endsWith(QLatin1String(" on")))
        bar->setDrawToolsEnabled(true);
    QSignalSpy hovered(bar.get(), &WidgetInteraction::signal_btnPen_hovered_changed);

    hover(button(bar.get(), "btnPen"));
    // Erase must add nothing: the expected 2 is one enter and one leave, both from the pen.
    hover(button(bar.get(), "btnErase"));

    QCOMPARE(hovered.count(), reports);
    if (reports == 2) {
        QCOMPARE(hovered.at(0).at(0).toBool(), true);
        QCOMPARE(hovered.at(1).at(0).toBool(), false);
    }
}

void TestDrawToolBars::drawToolsEnabled_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<QStringList>("switched");
    QTest::addColumn<QStringList>("untouched");
    QTest::newRow("student") << true << QStringList {"btnPen", "btnErase", "btnColor", "btnUndo"}
                             << QStringList {"btnChat"};
    QTest::newRow("teacher") << false << QStringList {"btnPen", "btnText", "btnErase", "btnColor"}
                             << QStringList {"btnUndo", "btnTrophy", "btnChat", "btnTeachingPlan"};
}

void TestDrawToolBars::drawToolsEnabled()
{
    QFETCH(bool, student);
    QFETCH(QStringList, switched);
    QFETCH(QStringList, untouched);
    auto bar = makeToolBar(student, nullptr);
    bar->setDrawToolsEnabled(false);
    for (const QString &name : switched)
        QVERIFY2(!button(bar.get(), qPrintable(name))->isEnabled(), qPrintable(name));
    for (const QString &name : untouched)
        QVERIFY2(button(bar.get(), qPrintable(name))->isEnabled(), qPrintable(name));
    bar->setDrawToolsEnabled(true);
    for (const QString &name : switched)
        QVERIFY2(button(bar.get(), qPrintable(name))->isEnabled(), qPrintable(name));
}

void TestDrawToolBars::teachingButtons_data()
{
    QTest::addColumn<int>("only");
    for (int k = 0; k < 4; ++k)
        QTest::newRow(kTeachingButtons[k]) << k;
}

void TestDrawToolBars::teachingButtons()
{
    QFETCH(int, only);
    WidgetInteractionTeacher bar(nullptr);
    // All four start checked, so that resetTeachingBtns() has something to clear.
    for (const char *name : kTeachingButtons)
        button(&bar, name)->setChecked(true);

    bar.enableOnlyTeachingBtn(button(&bar, kTeachingButtons[only]));
    for (int k = 0; k < 4; ++k)
        QCOMPARE(button(&bar, kTeachingButtons[k])->isEnabled(), k == only);

    // The reset also lifts what enableOnlyTeachingBtn() locked: the buttons are usable again and
    // none stays chosen.
    bar.resetTeachingBtns();
    for (const char *name : kTeachingButtons) {
        QVERIFY(button(&bar, name)->isEnabled());
        QVERIFY(!button(&bar, name)->isChecked());
    }
}

void TestDrawToolBars::colorButtonPicture_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<bool>("classWindow");
    QTest::addColumn<int>("paletteType");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("sheet");
    // The second palette names its pictures by number, one above the index: index 3 gives btn4 and
    // index 11 gives btn12. The first uses colour names, and so does a student bar with no window
    // to ask. The teacher bar keeps to colour names, ending in _t, even when the window reports
    // palette 2.
    QTest::newRow("student, first palette")
        << true << true << 1 << 3 << QStringLiteral("border-image: url(:/image/class/colorSign/btnYellow.png)");
    QTest::newRow("student, second palette")
        << true << true << 2 << 3 << QStringLiteral("border-image: url(:/image/class/colorSign/btn4.png)");
    QTest::newRow("student, second palette, last")
        << true << true << 2 << 11 << QStringLiteral("border-image: url(:/image/class/colorSign/btn12.png)");
    QTest::newRow("student without a class window")
        << true << false << 2 << 0 << QStringLiteral("border-image: url(:/image/class/colorSign/btnRed.png)");
    QTest::newRow("teacher")
        << false << true << 2 << 3
        << QStringLiteral("QPushButton {border-image: url(:/image/class/colorSign/btnYellow_t.png) 0 0 0 0 repeat;}");
    // An index outside the palette on either side leaves the button without a style sheet of its
    // own.
    QTest::newRow("index past the palette") << true << true << 1 << 12 << QString();
    QTest::newRow("negative index") << false << true << 1 << -1 << QString();
}

void TestDrawToolBars::colorButtonPicture()
{
    QFETCH(bool, student);
    QFETCH(bool, classWindow);
    QFETCH(int, paletteType);
    QFETCH(int, index);
    QFETCH(QString, sheet);
    FakeClassWindow window;
    window.paletteType = paletteType;
    auto bar = makeToolBar(student, classWindow ? &window : nullptr);
    bar->slot_setColorBtnImg(index);
    QCOMPARE(button(bar.get(), "btnColor")->styleSheet(), sheet);
}

void TestDrawToolBars::penLookAndPlace()
{
    WidgetInteractionStudent bar(nullptr);
    QPushButton *pen = button(&bar, "btnPen");
    bar.setPenBtnActiveLook(true);
    QCOMPARE(pen->styleSheet(),
        QStringLiteral("QPushButton{\n\tborder-image: url(:/image/class/icon_pen_t.png) 0 0 0 184 repeat;\n}\n\n"));
    // The inactive look lists the offsets from 0 to 230 in steps of 46, the button width checked
    // below. The active look uses just one of them, 184 = 4 * 46.
    bar.setPenBtnActiveLook(false);
    for (int offset : {0, 46, 92, 138, 184, 230})
        QVERIFY(pen->styleSheet().contains(QStringLiteral("icon_pen_t.png) 0 0 0 %1 repeat;").arg(offset)));

    bar.move(130, 70);
    bar.show();
    // Global positions are settled only once the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const QRect rect = bar.penBtnGlobalRect();
    // Compared with the button's own mapping and not with 130 and 70, as the window system may
    // place the window elsewhere.
    QCOMPARE(rect.topLeft(), pen->mapToGlobal(QPoint(0, 0)));
    QCOMPARE(rect.size(), QSize(46, 42));
}

PELTO_QTEST_MAIN(TestDrawToolBars)
#include "tst_drawtoolbars.moc"
