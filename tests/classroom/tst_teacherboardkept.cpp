// A teacher who leaves the class and enters it again, or whose program goes and comes back, finds her boards as
// she left them, every page and each unit its author's; once the class's time is over, her leave ends the class
// and nothing of its boards is kept.
#include "classroom/ClassSession.h"
#include "classroom/TeacherClassWidget.h"
#include "tests/classroom/BoardLooks.h"
#include "tests/classroom/RoleWindowFixture.h"
#include "tests/support/TestMain.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "whiteboard/AnimationPaintBoard.h"
#include "whiteboard/BoardCanvas.h"
#include "whiteboard/BoardKeeper.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/TextUnit.h"

#include <QFile>
#include <QPointer>
#include <QtTest>

using namespace pelto::test;

namespace {

DrawLayer *curve(const QString &owner, int index)
{
    auto *unit = new DrawCurveUnit(3, Qt::red, owner, false);
    for (int i = 0; i < 5; ++i)
        unit->appendPoint(QPoint(300 * index + 10 * i, 400 + 20 * i));
    return unit;
}

// Owner and look of each unit of the pages that hold any.
QStringList looksOf(const BoardCanvas *board)
{
    return boardLooks(board, 6);
}

BoardCanvas *pdfBoard(ClassWidget *window)
{
    return qobject_cast<BoardCanvas *>(window->whiteBoard());
}

BoardCanvas *coursewareBoard(ClassWidget *window)
{
    AnimationCoursewareView *view = window->getAnimationCoursewareView();
    return view != nullptr ? view->getPaintBoard() : nullptr;
}

} // namespace

class TestTeacherBoardKept : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RoleWindowFixture::initOnce(); }
    void init();
    void cleanup() { m_f.tearDown(); }

    void boardsBackAfterLeave_data();
    void boardsBackAfterLeave();

private:
    RoleWindowFixture m_f;
};

void TestTeacherBoardKept::init()
{
    m_f.setUp();
    QFile::remove(BoardKeeper::pathFor(kClassId, kTeacherUid));
}

void TestTeacherBoardKept::boardsBackAfterLeave_data()
{
    QTest::addColumn<bool>("closes"); // the teacher leaves by the window's close, else her program goes
    QTest::addColumn<bool>("classOver");
    QTest::newRow("leave and enter again") << true << false;
    QTest::newRow("program restarted") << false << false;
    QTest::newRow("leave after the class's time") << true << true;
}

void TestTeacherBoardKept::boardsBackAfterLeave()
{
    QFETCH(bool, closes);
    QFETCH(bool, classOver);
    m_f.useRole(QStringLiteral("teacher"), kTeacherUid);
    TeacherClassWidget *window = m_f.open<TeacherClassWidget>();
    QVERIFY(window != nullptr);
    BoardCanvas *board = pdfBoard(window);
    BoardCanvas *paint = coursewareBoard(window);
    QVERIFY(board != nullptr && paint != nullptr);
    // Her strokes and the students' on the board's pages, and a student's on the courseware's.
    board->board().addUnit(0, curve(kTeacherUid, 1));
    board->board().addUnit(0, curve(kMiaUid, 2));
    board->board().addUnit(2, boardText(kLeoUid, QStringLiteral("zebra")));
    board->board().addUnit(2, curve(kTeacherUid, 3));
    board->board().removeLastStroke(kTeacherUid, 2);
    paint->board().addUnit(1, curve(kMiaUid, 4));
    const QStringList drawn = looksOf(board);
    const QStringList drawnOnCourseware = looksOf(paint);
    QCOMPARE(drawn.size(), 3);

    if (classOver)
        emit window->session().classProgressChanged(ClassSession::kClassSeconds, true);
    QPointer<WidgetClassRoom> room = m_f.room.release();
    if (closes) {
        room->close();
        QTRY_VERIFY(room.isNull());
    } else {
        delete room.data();
    }
    QCOMPARE(QFile::exists(BoardKeeper::pathFor(kClassId, kTeacherUid)), !classOver);

    window = m_f.open<TeacherClassWidget>();
    QVERIFY(window != nullptr);
    // The kept units are read off the GUI thread and filed a slice at a time.
    QTRY_COMPARE(looksOf(pdfBoard(window)), classOver ? QStringList() : drawn);
    QTRY_COMPARE(looksOf(coursewareBoard(window)), classOver ? QStringList() : drawnOnCourseware);
}

PELTO_QTEST_MAIN(TestTeacherBoardKept)
#include "tst_teacherboardkept.moc"
