// The lesson page after the class goes back and forth between the H5 courseware and the PDF board: every time the
// board is back, its page is shown whole in it (no scroll bar, nothing of the page outside the board), in both
// roles' windows on a real display. The teacher switches as a person does, clicking again and again where the
// switch button was: the tool row must not move another button (the zoom) under the mouse.
#include "classroom/ClassDemands.h"
#include "classroom/ClassMaterialChange.h"
#include "classroom/StudentClassWidget.h"
#include "classroom/TeacherClassWidget.h"
#include "classroom/TeacherNewCourseTips.h"
#include "core/Paths.h"
#include "net/HttpUtil.h"
#include "tests/classroom/RoleWindowFixture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/TestMain.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollBar>

using namespace pelto::test;

namespace {

const QString kMaterialUrl = QStringLiteral("https://127.0.0.1:1/files/701.pdf");

// The class's lesson PDF, already downloaded: landscape pages with a band along the top, as lessons have.
bool writeMaterial()
{
    QDir().mkpath(courseResourceDir());
    QFile file(localFilePathForUrl(kMaterialUrl, courseResourceDir()));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QPdfWriter writer(&file);
    writer.setResolution(96);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter(&writer);
    for (int page = 0; page < 3; ++page) {
        if (page > 0)
            writer.newPage();
        painter.fillRect(QRect(0, 0, 1100, 120), Qt::blue);
    }
    return painter.end();
}

// Empty when the board shows its page whole and as large as it fits, else what is wrong.
QString fitProblem(const WidgetWhiteBoard *board)
{
    const QRect area = board->rect();
    const QRect page(board->pageOffset(), board->pageImageSize());
    QStringList problems;
    if (!board->isVisible())
        problems << QStringLiteral("board hidden");
    for (const char *name : {"horizontalScrollBar", "verticalScrollBar"}) {
        const auto *bar = board->findChild<QScrollBar *>(QLatin1String(name));
        if (bar != nullptr && bar->isVisible())
            problems << QLatin1String(name);
    }
    if (page.isEmpty() || !area.contains(page))
        problems << QStringLiteral("page %1,%2 %3x%4 outside the board's %5x%6")
                        .arg(page.x())
                        .arg(page.y())
                        .arg(page.width())
                        .arg(page.height())
                        .arg(area.width())
                        .arg(area.height());
    // Whole and no smaller than it fits: it reaches across the board one way, give or take rounding.
    else if (area.width() - page.width() > 2 && area.height() - page.height() > 2)
        problems << QStringLiteral("page %1x%2 smaller than the board's %3x%4")
                        .arg(page.width())
                        .arg(page.height())
                        .arg(area.width())
                        .arg(area.height());
    return problems.join(QStringLiteral(", "));
}

} // namespace

class TestMaterialFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RoleWindowFixture::initOnce(); }
    void init() { m_f.setUp(); }
    void cleanup() { m_f.tearDown(); }
    void pageFitsAfterSwitches_data();
    void pageFitsAfterSwitches();

private:
    RoleWindowFixture m_f;
};

void TestMaterialFit::pageFitsAfterSwitches_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("button"); // the teacher clicks the switch button's spot, else the class's switch
    QTest::newRow("teacher clicks the switch") << "teacher" << true;
    QTest::newRow("teacher, switched by the class") << "teacher" << false;
    QTest::newRow("student follows the teacher") << "student" << false;
}

void TestMaterialFit::pageFitsAfterSwitches()
{
    QFETCH(QString, role);
    QFETCH(bool, button);
    QVERIFY(writeMaterial());
    const bool teacher = role == QLatin1String("teacher");
    // A class cut off from its broker shows the red band over the tool row: this one reaches its broker.
    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    m_f.useRole(role, teacher ? kTeacherUid : kMiaUid, broker.uri());
    ClassInfoEntity info = sampleClass();
    info.material.mainurl = kMaterialUrl;
    ClassWidget *window = teacher ? static_cast<ClassWidget *>(m_f.open<TeacherClassWidget>(info))
                                  : static_cast<ClassWidget *>(m_f.open<StudentClassWidget>(info));
    QVERIFY(window != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(MqttImSdk::instance()->isInChannel(), 10000);
    // A full-HD window whatever the test display's screen: the class maximises its window.
    m_f.room->showNormal();
    m_f.room->setGeometry(0, 0, 1920, 1080);
    QVERIFY(QTest::qWaitForWindowExposed(m_f.room.get()));
    auto *board = qobject_cast<WidgetWhiteBoard *>(window->whiteBoard());
    AnimationCoursewareView *view = window->getAnimationCoursewareView();
    QVERIFY(board != nullptr && view != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(board->pageCount() > 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(fitProblem(board), QString(), 10000);

    // H5, PDF, H5, PDF and once more: the page fits whenever the board is back, once the teacher's tips
    // panel (which shares the board's column) is back too.
    ClassDemands *demands = window->demands();
    auto *switchButton = window->findChild<QPushButton *>(QStringLiteral("btnSwitch"));
    QVERIFY(switchButton != nullptr);
    // The tool row of an H5 lesson, which offers the switch (this lesson opened on its board), before the class
    // begins: the count-down in place of the class's time bar, the buttons centred.
    switchButton->show();
    emit window->session().startCountdownChanged(QStringLiteral(" This class will start in 00:05:00"));
    QTRY_VERIFY(switchButton->isVisible());
    const QPoint spot = switchButton->mapTo(window, switchButton->rect().center());
    auto *zoomIn = window->findChild<QPushButton *>(QStringLiteral("btnZoomIn"));
    QVERIFY(zoomIn != nullptr);
    const QRect zoomAt(zoomIn->mapTo(window, QPoint(0, 0)), zoomIn->size());
    for (int round = 1; round <= 3; ++round) {
        for (int type : {1, 0}) {
            // The row keeps its buttons where they were, whichever material shows: a second click lands on the
            // switch again, and nothing slides under the mouse (once the row is laid out again).
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCOMPARE(switchButton->mapTo(window, switchButton->rect().center()), spot);
            if (zoomIn->isVisible())
                QCOMPARE(QRect(zoomIn->mapTo(window, QPoint(0, 0)), zoomIn->size()), zoomAt);
            if (button) {
                QWidget *under = window->childAt(spot);
                QVERIFY(under != nullptr);
                QCOMPARE(under->objectName(), QStringLiteral("btnSwitch"));
                QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(window, spot));
            } else {
                window->material()->switchClassMaterial(type);
            }
            QCOMPARE(window->session().materialType(), type);
            QTRY_COMPARE_WITH_TIMEOUT(view->isVisible(), type == 1, 10000);
        }
        if (teacher)
            QTRY_VERIFY_WITH_TIMEOUT(demands->tipsPanel() != nullptr && demands->tipsPanel()->isVisible(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(fitProblem(board), QString(), 10000);
        QVERIFY2(fitProblem(board).isEmpty(), qPrintable(QStringLiteral("round %1").arg(round)));
    }
}

PELTO_QTEST_MAIN(TestMaterialFit)
#include "tst_materialfit.moc"
