// A child whose class window is made again (she left and entered again, the service refreshed her program's class,
// or her media join timed out) sees her board as it was from the new window's first frame: the teacher's page, not
// the lesson's first, with every drawing on it, until the teacher's catch-up merges it with hers. Entering another
// class shows nothing of the last one's board.
#include "classroom/ClassBoards.h"
#include "classroom/StudentClassWidget.h"
#include "core/Paths.h"
#include "net/HttpUtil.h"
#include "protocol/MessageTypes.h"
#include "tests/classroom/BoardLooks.h"
#include "tests/classroom/RoleWindowFixture.h"
#include "tests/support/TestMain.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/TextUnit.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QtTest>

using namespace pelto::test;

namespace {

const QString kMaterialUrl = QStringLiteral("https://127.0.0.1:1/files/701.pdf");

// The class's lesson PDF, already downloaded: three pages alike.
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

DrawLayer *curve(const QString &owner, const QColor &color, int index)
{
    auto *unit = new DrawCurveUnit(8, color, owner, false);
    for (int i = 0; i < 20; ++i)
        unit->appendPoint(QPoint(1500 * index + 100 * i, 3000 + 150 * i));
    return unit;
}

// Owner and look of each unit of the pages that hold any.
QStringList looksOf(const WidgetWhiteBoard *board)
{
    return boardLooks(board, 3);
}

WidgetWhiteBoard *pdfBoard(ClassWidget *window)
{
    return window != nullptr ? qobject_cast<WidgetWhiteBoard *>(window->whiteBoard()) : nullptr;
}

// The board as it is painted now.
QImage picture(WidgetWhiteBoard *board)
{
    return board->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestStudentBoardKept : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RoleWindowFixture::initOnce(); }
    void init() { m_f.setUp(); }
    void cleanup() { m_f.tearDown(); }

    void boardShownAsItWasOnReEntry_data();
    void boardShownAsItWasOnReEntry();

private:
    // The class window, made on the class, at one size.
    StudentClassWidget *open(const ClassInfoEntity &info);
    RoleWindowFixture m_f;
};

StudentClassWidget *TestStudentBoardKept::open(const ClassInfoEntity &info)
{
    StudentClassWidget *window = m_f.open<StudentClassWidget>(info);
    if (window != nullptr) {
        m_f.room->showNormal();
        m_f.room->setGeometry(0, 0, 1280, 800);
    }
    return window;
}

void TestStudentBoardKept::boardShownAsItWasOnReEntry_data()
{
    QTest::addColumn<bool>("closes"); // the window leaves the class by its close, else it is deleted at once
    QTest::addColumn<bool>("sameClass");
    QTest::newRow("left and entered again") << true << true;
    QTest::newRow("window made again") << false << true;
    QTest::newRow("another class entered") << true << false;
}

void TestStudentBoardKept::boardShownAsItWasOnReEntry()
{
    QFETCH(bool, closes);
    QFETCH(bool, sameClass);
    QVERIFY(writeMaterial());
    m_f.useRole(QStringLiteral("student"), kMiaUid);
    ClassInfoEntity info = sampleClass();
    info.material.mainurl = kMaterialUrl;
    WidgetWhiteBoard *board = pdfBoard(open(info));
    QVERIFY(board != nullptr);
    QCOMPARE(board->pageCount(), 3);

    // The teacher turns the class to page 2 and draws there; Mia draws and writes too; page 1 holds a stroke.
    receive(MessageType::WBPage, kTeacherUid,
        {{QStringLiteral("classid"), kClassId}, {QStringLiteral("mtlid"), info.material.mid},
            {QStringLiteral("prePage"), 0}, {QStringLiteral("toPage"), 2}});
    QTRY_COMPARE(board->currentPageIndex(), 1);
    QTRY_VERIFY(board->isVisible() && board->width() > 200);
    const QSize size = board->size();
    const QImage blank = picture(board);
    board->board().addUnit(0, curve(kTeacherUid, Qt::red, 1));
    board->board().addUnit(1, curve(kTeacherUid, Qt::red, 2));
    board->board().addUnit(1, curve(kMiaUid, Qt::magenta, 3));
    board->board().addUnit(1, boardText(kMiaUid, QStringLiteral("zebra")));
    const QStringList drawn = looksOf(board);
    QCOMPARE(drawn.size(), 4);
    const QImage shown = picture(board);
    QVERIFY(shown != blank);

    QPointer<WidgetClassRoom> room = m_f.room.release();
    if (closes) {
        room->close();
        QTRY_VERIFY(room.isNull());
    } else {
        delete room.data();
    }

    if (!sameClass)
        info.class_id = QStringLiteral("88001");
    board = pdfBoard(open(info));
    QVERIFY(board != nullptr);
    // What the window shows from its start, before any event of the new class is handled: the page and its units.
    QCOMPARE(board->pageCount(), 3);
    QCOMPARE(board->currentPageIndex(), sameClass ? 1 : 0);
    QCOMPARE(looksOf(board), sameClass ? drawn : QStringList());
    // As she saw it before, once the window has the size it had.
    QTRY_COMPARE(board->size(), size);
    QCOMPARE(picture(board) == shown, sameClass);
    if (sameClass) {
        // The board is the class's again: the teacher's turns reach it.
        receive(MessageType::WBPage, kTeacherUid,
            {{QStringLiteral("classid"), kClassId}, {QStringLiteral("mtlid"), info.material.mid},
                {QStringLiteral("prePage"), 0}, {QStringLiteral("toPage"), 3}});
        QTRY_COMPARE(board->currentPageIndex(), 2);
    }
}

PELTO_QTEST_MAIN(TestStudentBoardKept)
#include "tst_studentboardkept.moc"
