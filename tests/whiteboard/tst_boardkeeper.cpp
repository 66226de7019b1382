// The teacher's board kept for her return: every page's units with their owners written to a file of her own,
// read back by a keeper made anew (a restart) onto a board made anew, the file owner-only, written shortly after a
// change, removed when the class is over, and a damaged or oversized file refused without restoring anything. The
// file is a journal: a change is one small record, a torn last record (a crash while writing) loses nothing before
// it, it is rewritten with exactly the live units once it has doubled, and a file of the earlier whole-board form
// still restores. What the class removed from each page is kept with the units: after a restart a member's board
// that offers a removed unit again is refused it. Every unit comes back as it was filed, field by field; a damaged
// record anywhere loses itself alone; what the board hears while its kept units are filed holds; and the serials of
// the user's units are kept with the board, so a clock set back gives none of them again.
#include "core/Paths.h"
#include "core/WorkThread.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/MessageTypes.h"
#include "tests/support/TestMain.h"
#include "tests/support/UnitFields.h"
#include "whiteboard/AnimationPaintBoard.h"
#include "whiteboard/BoardKeeper.h"
#include "whiteboard/BoardMessages.h"
#include "whiteboard/BoardUnits.h"
#include "whiteboard/DrawArrowLineUnit.h"
#include "whiteboard/DrawCircleUnit.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/DrawEllipseUnit.h"
#include "whiteboard/DrawRectUnit.h"
#include "whiteboard/DrawSquareUnit.h"
#include "whiteboard/StrokeAllowance.h"
#include "whiteboard/TextUnit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

namespace {

const QString kClass = QStringLiteral("50001");
const QString kMaterial = QStringLiteral("701");
const QString kBoard = QStringLiteral("courseware");
const QString kTeacher = QStringLiteral("9001");
const QString kMia = QStringLiteral("1001");
const QString kLeo = QStringLiteral("1002");

DrawLayer *curve(const QString &owner, int index, int points = 4)
{
    auto *unit = new DrawCurveUnit(3, QColor(200, 10 * index % 250, 0), owner, false);
    for (int i = 0; i < points; ++i)
        unit->appendPoint(QPoint(100 + 97 * index % 9000 + 13 * i, 200 + 31 * i % 9000));
    return unit;
}

DrawLayer *rect(const QString &owner, int index, bool filled)
{
    auto *unit = new DrawRectUnit(5, Qt::blue, owner, filled);
    unit->appendPoint(QPoint(2000 + 100 * index, 2000));
    unit->appendPoint(QPoint(4000 + 100 * index, 5000));
    return unit;
}

DrawLayer *ellipse(const QString &owner)
{
    auto *unit = new DrawEllipseUnit(2, Qt::darkMagenta, owner);
    unit->appendPoint(QPoint(6000, 6000));
    unit->appendPoint(QPoint(8000, 7000));
    return unit;
}

DrawLayer *text(const QString &owner, const QString &words)
{
    auto *unit = new TextUnit(Qt::darkGreen, owner, QStringLiteral("DejaVu Sans"));
    unit->setText(words);
    unit->setFontSize(30);
    unit->setRect(QRect(QPoint(1000, 6000), QPoint(5000, 7000)));
    return unit;
}

// A unit named class-wide, as members' boards name theirs.
DrawLayer *withId(DrawLayer *unit, quint64 serial)
{
    unit->setUnitId(UnitId {serial, -1});
    return unit;
}

// The member's board sending her unit (again) to the class: its 305, as the teacher's board gets it.
DrawUnitEntity sentAgain(const BoardCanvas &board, const DrawLayer *unit, int page)
{
    const BoardMessages::Page where {kClass, kMaterial, page, board.surfaceSize()};
    return BoardMessages::makeEntity(*static_cast<const DrawUnit *>(unit), where, false);
}

// How a board takes units away.
enum Removal
{
    EraseMember,
    UndoTwice,
    ErasePage,
    ById,
    // A member's removal naming units the board never held (their live messages lost on the way), or some it held
    // and some it did not.
    UndoNeverHeld,
    EraseSomeNeverHeld
};

ImMsgInfo from(const QString &uid)
{
    ImMsgInfo info;
    info.uid = uid;
    return info;
}

// What a unit looks like on a board and whose it is.
QStringList looksOf(const QList<DrawLayer *> &units)
{
    QStringList out;
    for (const DrawLayer *layer : units) {
        QString look = layer->ownerId() + QLatin1Char(' ') + layer->color().name();
        if (const auto *unit = dynamic_cast<const DrawUnit *>(layer)) {
            look += QStringLiteral(" kind %1 fill %2:").arg(unit->type()).arg(unit->isFill());
            for (const QPoint &p : unit->points())
                look += QStringLiteral(" %1,%2").arg(p.x()).arg(p.y());
        }
        if (const auto *words = dynamic_cast<const TextUnit *>(layer)) {
            const QRect r = words->rect();
            look += QStringLiteral(" text %1 at %2,%3,%4,%5 size %6 font %7")
                        .arg(words->text())
                        .arg(r.left())
                        .arg(r.top())
                        .arg(r.right())
                        .arg(r.bottom())
                        .arg(words->fontSize())
                        .arg(words->fontFamily());
        }
        out << look;
    }
    return out;
}

// Every field of a unit, texts as their UTF-16 code units.
QString fieldsOf(const DrawLayer *layer)
{
    return pelto::test::unitFields(layer);
}

QStringList fieldsOf(const QList<DrawLayer *> &units)
{
    QStringList out;
    for (const DrawLayer *unit : units)
        out << fieldsOf(unit);
    return out;
}

// The units of a page that are one author's unit of the serial.
int heldOf(const QList<DrawLayer *> &units, const QString &author, quint64 serial)
{
    return int(std::count_if(units.cbegin(), units.cend(),
        [&](const DrawLayer *unit) { return unit->ownerId() == author && unit->unitId().serial == serial; }));
}

QMap<int, QStringList> boardLooks(const BoardCanvas &board, int pages = 8)
{
    QMap<int, QStringList> looks;
    for (int page = 0; page < pages; ++page) {
        if (!board.board().pageUnits(page).isEmpty())
            looks.insert(page, looksOf(board.board().pageUnits(page)));
    }
    return looks;
}

std::unique_ptr<AnimationPaintBoard> makeBoard(const QSize &size = QSize(965, 500))
{
    auto board = std::make_unique<AnimationPaintBoard>();
    board->setClassInfo(nullptr, kClass, kMaterial);
    board->resize(size);
    return board;
}

// The teacher's board of the lesson: her strokes, the students' strokes, shapes and texts on three pages, then
// an undo, a member's units erased and a page erased, as the class does.
void drawLesson(BoardCanvas &board)
{
    board.board().addUnit(0, curve(kTeacher, 1));
    board.board().addUnit(0, curve(kMia, 2, 60));
    board.board().addUnit(0, rect(kLeo, 3, true));
    board.board().addUnit(0, text(kMia, QStringLiteral("cat")));
    board.board().addUnit(0, curve(kMia, 4));
    board.board().removeLastStroke(kMia, 0); // Mia's last curve goes
    board.board().addUnit(2, ellipse(kTeacher));
    board.board().addUnit(2, text(kTeacher, QStringLiteral("Hello, Mia!")));
    board.board().addUnit(2, curve(kLeo, 5));
    board.board().addUnit(2, rect(kLeo, 6, false));
    board.board().clearUserUnits(kLeo, 2); // Leo's units of page 3 erased
    board.board().addUnit(2, curve(kMia, 7));
    board.board().addUnit(4, curve(kLeo, 8));
    board.board().addUnit(4, curve(kTeacher, 9));
    board.board().addUnit(5, curve(kMia, 10));
    board.board().clearPage(5); // the teacher erased page 6
}

// Files the kept units of the material on the board and waits until they are all there; how many were filed.
int restoreAll(BoardKeeper &keeper, BoardCanvas *board, const QString &name, const QString &material)
{
    QSignalSpy restored(&keeper, &BoardKeeper::restored);
    keeper.restore(&board->board(), name, material);
    if (!restored.wait(10000) && restored.isEmpty())
        return -1;
    return restored.first().at(1).toInt();
}

// The records of a kept file, as written: the header first.
QList<QJsonObject> fileRecords(const QString &path)
{
    QList<QJsonObject> records;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    while (!file.atEnd())
        records << QJsonDocument::fromJson(file.readLine()).object();
    return records;
}

// Waits until the work thread has done what it was handed (a keeper's last rewrite among it).
void drainWork()
{
    auto done = std::make_shared<QSemaphore>();
    if (WorkThread::instance()->post([done] { done->release(); }))
        done->acquire();
}

// The kept board's warning lines while a check runs.
QStringList s_warnings;
QtMessageHandler s_previousHandler = nullptr;
void keepWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text.startsWith(QStringLiteral("<WhiteBoard> kept board")))
        s_warnings << text;
    s_previousHandler(type, context, text);
}

QList<QJsonObject> recordsOf(const QList<QJsonObject> &records, const QString &op)
{
    QList<QJsonObject> out;
    for (const QJsonObject &record : records) {
        if (record.value(QStringLiteral("op")).toString() == op)
            out << record;
    }
    return out;
}

mode_t modeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(07777);
}

void writeFile(const QString &path, const QByteArray &content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
}

QByteArray keptFile(const QJsonObject &pages, int version = 1, const QString &classId = kClass)
{
    const QJsonObject root {{QStringLiteral("version"), version}, {QStringLiteral("class"), classId},
        {QStringLiteral("boards"), QJsonObject {{kBoard, QJsonObject {{kMaterial, pages}}}}}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace

class TestBoardKeeper : public QObject
{
    Q_OBJECT
private slots:
    // The journal is read and written on the program's work thread, as in the program.
    void initTestCase() { WorkThread::instance()->start(); }
    void cleanupTestCase() { WorkThread::instance()->stop(); }
    void init();
    void cleanup();

    void keptBoardComesBackWithOwners_data();
    void keptBoardComesBackWithOwners();
    void fileIsNamedOnlyForPlainIds();
    void writesShortlyAfterChangesOwnerOnly();
    void keptOnLeaveRemovedAtClassEnd();
    void keptBoardsOfPastClassesGo();
    void unreadableFileRestoresNothing_data();
    void unreadableFileRestoresNothing();
    void recordsThatShowNothingAreDropped();
    void aChangeIsOneSmallRecord();
    void tornLastRecordIsDroppedAlone();
    void rewrittenWithExactlyTheLiveUnits();
    void versionOneFileRestores();
    void restoredUpToWhatTheClassMayDraw();
    void removalsOutliveARestart_data();
    void removalsOutliveARestart();
    void removalsKeptWithinWhatABoardRemembers();
    void everyUnitComesBackAsFiled_data();
    void everyUnitComesBackAsFiled();
    void filledOutlinePassedOnStaysFilled();
    void aDamagedRecordLosesItselfAlone_data();
    void aDamagedRecordLosesItselfAlone();
    void aJournalOfRemovalsIsRewritten();
    void whatTheBoardHearsWhileRestoringHolds_data();
    void whatTheBoardHearsWhileRestoringHolds();
    void serialsAreKeptWithTheBoard();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestBoardKeeper::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("kept/50001-9001.json"));
}

void TestBoardKeeper::cleanup()
{
    // A keeper's last rewrite goes on after it: done before its folder goes.
    drainWork();
    m_dir.reset();
}

void TestBoardKeeper::keptBoardComesBackWithOwners_data()
{
    QTest::addColumn<QSize>("restoredSize");
    QTest::newRow("same window") << QSize(965, 500);
    QTest::newRow("a smaller window after the restart") << QSize(600, 311);
}

void TestBoardKeeper::keptBoardComesBackWithOwners()
{
    QFETCH(QSize, restoredSize);
    QMap<int, QStringList> drawn;
    {
        BoardKeeper keeper(m_path, kClass);
        auto board = makeBoard();
        QCOMPARE(restoreAll(keeper, board.get(), kBoard, kMaterial), 0);
        drawLesson(*board);
        drawn = boardLooks(*board);
        QCOMPARE(drawn.keys(), QList<int>({0, 2, 4}));
        QCOMPARE(drawn.value(0).size(), 4);
        QCOMPARE(drawn.value(2).size(), 3);
        // The file holds the board's changes as they came: its records are the class's own, each naming its author.
        keeper.flush();
        keeper.waitWritten();
        const QList<QJsonObject> records = fileRecords(m_path);
        QCOMPARE(records.value(0).value(QStringLiteral("version")).toInt(), BoardKeeper::kFormatVersion);
        const QList<QJsonObject> adds = recordsOf(records, QStringLiteral("add"));
        QCOMPARE(adds.size(), 13);
        QCOMPARE(adds.at(0)[QStringLiteral("kind")].toInt(), int(MessageType::WBDraw_New));
        QCOMPARE(adds.at(1)[QStringLiteral("data")][QStringLiteral("author")].toString(), kMia);
        QCOMPARE(adds.at(2)[QStringLiteral("data")][QStringLiteral("author")].toString(), kLeo);
        QCOMPARE(adds.at(3)[QStringLiteral("kind")].toInt(), int(MessageType::WBText));
        QCOMPARE(adds.at(3)[QStringLiteral("data")][QStringLiteral("author")].toString(), kMia);
        // The undo, the erase of Leo's units and the erase of page 6, each one record.
        QCOMPARE(recordsOf(records, QStringLiteral("remove")).size(), 2);
        QCOMPARE(recordsOf(records, QStringLiteral("clear")).size(), 1);
        // The keeper goes with the program (a restart): what it holds is written.
    }
    QVERIFY(QFile::exists(m_path));

    BoardKeeper keeper(m_path, kClass);
    auto board = makeBoard(restoredSize);
    QCOMPARE(restoreAll(keeper, board.get(), kBoard, kMaterial), 9);
    QCOMPARE(boardLooks(*board), drawn);
    // Another board of the class, or another material, gets none of them.
    auto other = makeBoard();
    QCOMPARE(restoreAll(keeper, other.get(), QStringLiteral("pdf"), kMaterial), 0);
    QCOMPARE(restoreAll(keeper, makeBoard().get(), kBoard, QStringLiteral("702")), 0);

    // The restored board is kept on: an undo by its owner after the restart is kept too.
    board->board().removeLastStroke(kLeo, 4);
    keeper.flush();
    BoardKeeper again(m_path, kClass);
    auto third = makeBoard();
    QCOMPARE(restoreAll(again, third.get(), kBoard, kMaterial), 8);
    QCOMPARE(looksOf(third->board().pageUnits(4)), looksOf(board->board().pageUnits(4)));
    QCOMPARE(third->board().pageUnits(4).size(), 1);
    QCOMPARE(third->board().pageUnits(4).at(0)->ownerId(), kTeacher);
}

void TestBoardKeeper::fileIsNamedOnlyForPlainIds()
{
    const QString path = BoardKeeper::pathFor(kClass, kTeacher);
    QCOMPARE(path, joinPath(joinPath(dataRootDir(), QStringLiteral("boards")), QStringLiteral("50001-9001.json")));
    QVERIFY(BoardKeeper::pathFor(QStringLiteral("../50001"), kTeacher).isEmpty());
    QVERIFY(BoardKeeper::pathFor(kClass, QStringLiteral("9001/x")).isEmpty());
    QVERIFY(BoardKeeper::pathFor(QString(), kTeacher).isEmpty());
    QVERIFY(BoardKeeper::pathFor(kClass, QString()).isEmpty());
    // Anchored whole: an id ending in a line feed names no file.
    QVERIFY(BoardKeeper::pathFor(QStringLiteral("50001\n"), kTeacher).isEmpty());
    QVERIFY(BoardKeeper::pathFor(kClass, QStringLiteral("9001\n")).isEmpty());
}

void TestBoardKeeper::writesShortlyAfterChangesOwnerOnly()
{
    // Whatever the user's umask, the kept board is hers alone.
    const mode_t oldMask = ::umask(0);
    BoardKeeper keeper(m_path, kClass);
    auto board = makeBoard();
    restoreAll(keeper, board.get(), kBoard, kMaterial);
    board->board().addUnit(0, curve(kTeacher, 1));
    board->board().addUnit(0, curve(kMia, 2));
    // Changes are written together, a moment later, not one write each.
    QVERIFY(!QFile::exists(m_path));
    QTRY_VERIFY(QFile::exists(m_path));
    ::umask(oldMask);
    QCOMPARE(modeOf(m_path), mode_t(0600));
    QCOMPARE(modeOf(QFileInfo(m_path).absolutePath()), mode_t(0700));

    BoardKeeper reader(m_path, kClass);
    auto restored = makeBoard();
    QCOMPARE(restoreAll(reader, restored.get(), kBoard, kMaterial), 2);
}

void TestBoardKeeper::keptOnLeaveRemovedAtClassEnd()
{
    {
        BoardKeeper keeper(m_path, kClass);
        auto board = makeBoard();
        restoreAll(keeper, board.get(), kBoard, kMaterial);
        board->board().addUnit(1, curve(kTeacher, 1));
        // The leave hands the changes over at once.
        keeper.flush();
        keeper.waitWritten();
        QVERIFY(QFile::exists(m_path));
    }
    QVERIFY(QFile::exists(m_path));

    auto board = makeBoard();
    {
        BoardKeeper keeper(m_path, kClass);
        QCOMPARE(restoreAll(keeper, board.get(), kBoard, kMaterial), 1);
        // The class is over: the file goes, and what is drawn after is not written.
        keeper.finish();
        QVERIFY(!QFile::exists(m_path));
        board->board().addUnit(1, curve(kTeacher, 2));
        keeper.flush();
        QVERIFY(!QFile::exists(m_path));
    }
    QVERIFY(!QFile::exists(m_path));
    BoardKeeper next(m_path, kClass);
    QCOMPARE(restoreAll(next, makeBoard().get(), kBoard, kMaterial), 0);
}

void TestBoardKeeper::keptBoardsOfPastClassesGo()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-BoardKeeper::kStaleSeconds - 3600);
    const QStringList stale {QStringLiteral("40001-9001.json"), QStringLiteral("40002-9001.json.unreadable")};
    const QStringList recent {QStringLiteral("50002-9001.json"), QStringLiteral("notes.txt")};
    for (const QString &name : stale + recent)
        writeFile(joinPath(folder, name), "{}");
    // The class's own file is read, however old.
    {
        BoardKeeper keeper(m_path, kClass);
        auto board = makeBoard();
        restoreAll(keeper, board.get(), kBoard, kMaterial);
        board->board().addUnit(0, curve(kTeacher, 1));
    }
    for (const QString &name : stale + QStringList {QStringLiteral("notes.txt"), QFileInfo(m_path).fileName()}) {
        QFile file(joinPath(folder, name));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old.toLocalTime(), QFileDevice::FileModificationTime));
    }

    BoardKeeper keeper(m_path, kClass);
    keeper.waitWritten();
    for (const QString &name : stale)
        QVERIFY2(!QFile::exists(joinPath(folder, name)), qPrintable(name));
    for (const QString &name : recent)
        QVERIFY2(QFile::exists(joinPath(folder, name)), qPrintable(name));
    QCOMPARE(restoreAll(keeper, makeBoard().get(), kBoard, kMaterial), 1);
}

void TestBoardKeeper::unreadableFileRestoresNothing_data()
{
    const QJsonObject curveRecord {{QStringLiteral("kind"), int(MessageType::WBDraw_New)},
        {QStringLiteral("data"),
            QJsonObject {{QStringLiteral("page"), 1}, {QStringLiteral("type"), 1}, {QStringLiteral("size"), 3},
                {QStringLiteral("color"), 4278190335.0}, {QStringLiteral("ptArray"), QJsonArray {65537, 131074}},
                {QStringLiteral("author"), kMia}}}};
    const QJsonObject goodPages {{QStringLiteral("0"), QJsonArray {curveRecord}}};

    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    QTest::newRow("not JSON") << QByteArray("{\"version\":1,\"boards\":{\"courseware\":") << "not JSON";
    QTest::newRow("a list") << QByteArray("[1,2,3]") << "not JSON";
    QTest::newRow("another version") << keptFile(goodPages, 3) << "version 3, not 1 or 2";
    QTest::newRow("no version") << QByteArray("{\"class\":\"50001\",\"boards\":{}}") << "version";
    QTest::newRow("another class") << keptFile(goodPages, 1, QStringLiteral("50002")) << "another class";
    QTest::newRow("a page that is no number")
        << keptFile(QJsonObject {{QStringLiteral("first"), QJsonArray {curveRecord}}}) << "page first";
    QTest::newRow("a negative page") << keptFile(QJsonObject {{QStringLiteral("-1"), QJsonArray {curveRecord}}})
                                     << "page -1";
    QTest::newRow("a page that is no list") << keptFile(QJsonObject {{QStringLiteral("0"), curveRecord}}) << "page 0";
    QTest::newRow("too big") << QByteArray() << "more than";
    QTest::newRow("a journal of another class")
        << QByteArray("{\"version\":2,\"class\":\"50002\"}\n{\"op\":\"remove\",\"ids\":[1]}\n") << "another class";
}

void TestBoardKeeper::unreadableFileRestoresNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
    if (content.isEmpty()) {
        // Past the bound by one byte, whatever it holds.
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(BoardKeeper::boundsFor(BoardKeeper::Allowance()).fileBytes + 1));
    } else {
        writeFile(m_path, content);
    }
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral("^<WhiteBoard> kept board not restored: .*%1.*; the file is set aside$")
                               .arg(QRegularExpression::escape(why))));
    BoardKeeper keeper(m_path, kClass);
    auto board = makeBoard();
    QCOMPARE(restoreAll(keeper, board.get(), kBoard, kMaterial), 0);
    QVERIFY(board->board().pageUnits(0).isEmpty());
    // The file is left for a look, under another name; the board is kept afresh.
    QVERIFY(QFile::exists(m_path + QStringLiteral(".unreadable")));
    QVERIFY(!QFile::exists(m_path));
    board->board().addUnit(3, curve(kTeacher, 1));
    keeper.flush();
    BoardKeeper reader(m_path, kClass);
    QCOMPARE(restoreAll(reader, makeBoard().get(), kBoard, kMaterial), 1);
}

void TestBoardKeeper::recordsThatShowNothingAreDropped()
{
    const auto record = [](int kind, const QJsonObject &data) {
        return QJsonObject {{QStringLiteral("kind"), kind}, {QStringLiteral("data"), data}};
    };
    const QJsonObject good {{QStringLiteral("page"), 1}, {QStringLiteral("type"), 1}, {QStringLiteral("size"), 3},
        {QStringLiteral("color"), 4278190335.0}, {QStringLiteral("ptArray"), QJsonArray {65537, 131074}},
        {QStringLiteral("author"), kMia}};
    QJsonObject noAuthor = good;
    noAuthor.remove(QStringLiteral("author"));
    QJsonObject otherPage = good;
    otherPage.insert(QStringLiteral("page"), 3);
    QJsonObject unknownType = good;
    unknownType.insert(QStringLiteral("type"), 77);
    const QJsonArray records {record(305, good), record(305, noAuthor), record(305, otherPage),
        record(305, unknownType), record(300, good), QStringLiteral("not a record"), record(304, QJsonObject {}),
        record(305, good)};
    writeFile(m_path, keptFile(QJsonObject {{QStringLiteral("0"), records}}));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^<WhiteBoard> 305 from .* type 77$")));
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("^<WhiteBoard> kept board: 6 units could not be shown$")));
    BoardKeeper keeper(m_path, kClass);
    auto board = makeBoard();
    QCOMPARE(restoreAll(keeper, board.get(), kBoard, kMaterial), 2);
    QCOMPARE(board->board().pageUnits(0).size(), 2);
    QCOMPARE(board->board().pageUnits(0).at(1)->ownerId(), kMia);
    // What is kept from then on is what the board shows.
    keeper.waitWritten();
    QCOMPARE(recordsOf(fileRecords(m_path), QStringLiteral("add")).size(), 2);
}

void TestBoardKeeper::aChangeIsOneSmallRecord()
{
    BoardKeeper keeper(m_path, kClass);
    auto board = makeBoard();
    QCOMPARE(restoreAll(keeper, board.get(), kBoard, kMaterial), 0);
    // A member's full share of the page: twenty strokes of the most points a stroke holds.
    for (int i = 0; i < 20; ++i)
        board->board().addUnit(0, curve(kLeo, i, 4999));
    keeper.flush();
    keeper.waitWritten();
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    QVERIFY(before.size() > 20 * 4999 * 5);
    // Mia draws a short stroke and takes it back, again and again: each is one small record after what was there.
    for (int i = 0; i < 10; ++i) {
        board->board().addUnit(0, curve(kMia, i, 10));
        board->board().removeLastStroke(kMia, 0);
    }
    keeper.flush();
    keeper.waitWritten();
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    QVERIFY(after.startsWith(before));
    const QList<QByteArray> appended = after.mid(before.size()).split('\n');
    QCOMPARE(appended.size(), 21); // ten adds, ten removals, and the end of the last line
    for (const QByteArray &line : appended)
        QVERIFY2(line.size() < 400, line.constData());
    QCOMPARE(board->board().pageUnits(0).size(), 20);
}

void TestBoardKeeper::tornLastRecordIsDroppedAlone()
{
    QStringList drawn;
    {
        BoardKeeper keeper(m_path, kClass);
        auto board = makeBoard();
        restoreAll(keeper, board.get(), kBoard, kMaterial);
        board->board().addUnit(0, curve(kTeacher, 1));
        board->board().addUnit(0, curve(kMia, 2));
        board->board().addUnit(1, text(kMia, QStringLiteral("dog")));
        board->board().addUnit(0, curve(kMia, 3));
        board->board().removeLastStroke(kMia, 0);
        drawn = looksOf(board->board().pageUnits(0)) + looksOf(board->board().pageUnits(1));
    }
    drainWork();
    // The program ended while it wrote a record: the file ends in the middle of it.
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::Append));
        file.write(R"({"op":"add","id":77,"board":"courseware","material":"701","page":0,"kind":305,"data":{"pa)");
    }
    s_warnings.clear();
    s_previousHandler = qInstallMessageHandler(keepWarnings);
    {
        BoardKeeper keeper(m_path, kClass);
        auto board = makeBoard();
        const int restored = restoreAll(keeper, board.get(), kBoard, kMaterial);
        qInstallMessageHandler(s_previousHandler);
        QCOMPARE(restored, 3);
        QCOMPARE(looksOf(board->board().pageUnits(0)) + looksOf(board->board().pageUnits(1)), drawn);
        QCOMPARE(s_warnings.size(), 1);
        QVERIFY2(s_warnings.first().contains(QStringLiteral("last record was not written whole")),
            qPrintable(s_warnings.first()));
        // The torn end is gone: what is kept after it reads back without a warning.
        board->board().addUnit(2, curve(kLeo, 4));
    }
    drainWork();
    s_warnings.clear();
    s_previousHandler = qInstallMessageHandler(keepWarnings);
    BoardKeeper keeper(m_path, kClass);
    auto board = makeBoard();
    const int restored = restoreAll(keeper, board.get(), kBoard, kMaterial);
    qInstallMessageHandler(s_previousHandler);
    QCOMPARE(restored, 4);
    QCOMPARE(s_warnings, QStringList());
}

void TestBoardKeeper::rewrittenWithExactlyTheLiveUnits()
{
    QStringList live;
    {
        BoardKeeper keeper(m_path, kClass);
        auto board = makeBoard();
        restoreAll(keeper, board.get(), kBoard, kMaterial);
        for (int i = 0; i < 40; ++i)
            board->board().addUnit(0, curve(i % 2 ? kMia : kLeo, i, 400));
        keeper.flush();
        keeper.waitWritten();
        // Most strokes taken back: the journal is twice its live units and more, and is rewritten with them alone.
        for (int i = 0; i < 15; ++i) {
            board->board().removeLastStroke(kMia, 0);
            board->board().removeLastStroke(kLeo, 0);
        }
        keeper.flush();
        keeper.waitWritten();
        const QList<QJsonObject> records = fileRecords(m_path);
        QCOMPARE(recordsOf(records, QStringLiteral("remove")).size(), 0);
        const QList<QJsonObject> adds = recordsOf(records, QStringLiteral("add"));
        QCOMPARE(adds.size(), 10);
        for (int i = 0; i < adds.size(); ++i)
            QCOMPARE(adds.at(i).value(QStringLiteral("id")).toInt(), i + 1);
        // One more undo, then the class is left: the file is rewritten once more, off the GUI thread.
        board->board().removeLastStroke(kMia, 0);
        live = looksOf(board->board().pageUnits(0));
    }
    drainWork();
    const QList<QJsonObject> records = fileRecords(m_path);
    QCOMPARE(records.size(), 10);
    QCOMPARE(recordsOf(records, QStringLiteral("add")).size(), 9);
    BoardKeeper keeper(m_path, kClass);
    auto board = makeBoard();
    QCOMPARE(restoreAll(keeper, board.get(), kBoard, kMaterial), 9);
    QCOMPARE(looksOf(board->board().pageUnits(0)), live);
}

void TestBoardKeeper::versionOneFileRestores()
{
    // A board kept by the earlier version of the program: one object of every page's records.
    auto board = makeBoard();
    const BoardMessages::Page where {kClass, kMaterial, 0, board->surfaceSize()};
    std::unique_ptr<DrawLayer> drawn(curve(kMia, 1, 30));
    DrawUnitEntity entity = BoardMessages::makeEntity(*static_cast<DrawUnit *>(drawn.get()), where, false);
    entity.author = kMia;
    std::unique_ptr<DrawLayer> written(text(kLeo, QStringLiteral("owl")));
    WBTextData words = BoardMessages::makeTextData(*static_cast<TextUnit *>(written.get()), where);
    words.author = kLeo;
    const QJsonArray records {
        QJsonObject {{QStringLiteral("kind"), int(MessageType::WBDraw_New)}, {QStringLiteral("data"), entity.toJson()}},
        QJsonObject {{QStringLiteral("kind"), int(MessageType::WBText)}, {QStringLiteral("data"), words.toJson()}}};
    writeFile(m_path, keptFile(QJsonObject {{QStringLiteral("0"), records}}, 1));

    BoardKeeper keeper(m_path, kClass);
    QCOMPARE(restoreAll(keeper, board.get(), kBoard, kMaterial), 2);
    QCOMPARE(looksOf(board->board().pageUnits(0)), looksOf({drawn.get(), written.get()}));
    // It is kept on as a journal, and an undo after it is one record there.
    board->board().removeLastStroke(kMia, 0);
    keeper.flush();
    keeper.waitWritten();
    const QList<QJsonObject> kept = fileRecords(m_path);
    QCOMPARE(kept.value(0).value(QStringLiteral("version")).toInt(), 2);
    QCOMPARE(recordsOf(kept, QStringLiteral("add")).size(), 2);
    QCOMPARE(recordsOf(kept, QStringLiteral("remove")).size(), 1);
}

void TestBoardKeeper::restoredUpToWhatTheClassMayDraw()
{
    BoardKeeper::Allowance three;
    three.members = 3;
    three.classSeconds = 100;
    const BoardJournal::Bounds bounds = BoardKeeper::boundsFor(three);
    QCOMPARE(bounds.pagePoints, qint64(3 * StrokeAllowance::kPagePoints));
    QCOMPARE(
        bounds.boardPoints, qint64(3 * (StrokeAllowance::kReservePoints + 100 * StrokeAllowance::kPointsPerSecond)));
    QCOMPARE(bounds.fileBytes, 2 * bounds.boardPoints * BoardKeeper::kMostBytesPerPoint + BoardJournal::kMostLineBytes);

    {
        BoardKeeper keeper(m_path, kClass);
        auto board = makeBoard();
        restoreAll(keeper, board.get(), kBoard, kMaterial);
        // More than one member's page allowance on one page.
        for (int i = 0; i < 21; ++i)
            board->board().addUnit(0, curve(kMia, i, 5000));
        board->board().addUnit(1, curve(kMia, 30, 5000));
    }
    drainWork();
    BoardKeeper::Allowance two;
    two.members = 2;
    {
        BoardKeeper keeper(m_path, kClass, two);
        QCOMPARE(restoreAll(keeper, makeBoard().get(), kBoard, kMaterial), 22);
    }
    drainWork();
    // A class of one member: the page holds at most its allowance, and that is what is kept from then on.
    BoardKeeper::Allowance one;
    one.members = 1;
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral("^<WhiteBoard> kept board: 1 units past what the class may draw \\(100000 "
                                          "points a page, .* in all\\) are not restored$")));
    BoardKeeper keeper(m_path, kClass, one);
    auto board = makeBoard();
    QCOMPARE(restoreAll(keeper, board.get(), kBoard, kMaterial), 21);
    QCOMPARE(board->board().pageUnits(0).size(), 20);
    QCOMPARE(board->board().pageUnits(1).size(), 1);
}

void TestBoardKeeper::removalsOutliveARestart_data()
{
    // How the teacher's board took Mia's units 101 and 102 of page 2 away while Mia was out of the class, and whether
    // her program was killed (the journal as it was appended) or the class left (the journal rewritten).
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("killed");
    const QList<QPair<const char *, int>> hows {{"the teacher erased Mia's units", EraseMember},
        {"Mia's strokes taken back", UndoTwice}, {"the page erased", ErasePage}, {"removed by id", ById},
        {"Mia's undo of units the board never got", UndoNeverHeld},
        {"Mia's erase of a unit the board holds and one it never got", EraseSomeNeverHeld}};
    for (const auto &how : hows) {
        QTest::addRow("%s, program killed", how.first) << how.second << true;
        QTest::addRow("%s, class left", how.first) << how.second << false;
    }
}

void TestBoardKeeper::removalsOutliveARestart()
{
    QFETCH(int, how);
    QFETCH(bool, killed);
    const int page = 2;
    std::unique_ptr<DrawLayer> miasFirst(withId(curve(kMia, 1), 101));
    std::unique_ptr<DrawLayer> miasSecond(withId(curve(kMia, 2), 102));
    {
        auto keeper = std::make_unique<BoardKeeper>(m_path, kClass);
        auto board = makeBoard();
        restoreAll(*keeper, board.get(), kBoard, kMaterial);
        board->board().addUnit(page, withId(curve(kTeacher, 4), 901));
        if (how != UndoNeverHeld)
            board->board().addUnit(page, withId(curve(kMia, 1), 101));
        if (how != UndoNeverHeld && how != EraseSomeNeverHeld)
            board->board().addUnit(page, withId(curve(kMia, 2), 102));
        board->board().addUnit(page, withId(curve(kLeo, 5), 501));
        switch (how) {
        case EraseMember:
            board->board().clearUserUnits(kMia, page);
            break;
        case UndoTwice:
            board->board().removeLastStroke(kMia, page);
            board->board().removeLastStroke(kMia, page);
            break;
        case ErasePage:
            board->board().clearPage(page);
            break;
        case UndoNeverHeld: {
            UndoDrawData undo {kClass, page + 1};
            undo.units = QStringLiteral("101+1");
            board->board().receiveUndo(from(kMia), undo);
            break;
        }
        case EraseSomeNeverHeld: {
            ErasureData erase {kClass, kMaterial, page + 1, {}};
            erase.removed = kMia + QStringLiteral(":101+1");
            board->board().receiveErasure(from(kMia), erase, false);
            break;
        }
        default: {
            SerialRanges serials;
            serials.add(101, 102);
            board->board().removeIds(kMia, page, serials);
        }
        }
        QVERIFY(board->board().removedIds(page).value(kMia).contains(101));
        QVERIFY(board->board().removedIds(page).value(kMia).contains(102));
        keeper->flush();
        keeper->waitWritten();
        QByteArray appended;
        if (killed) {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            appended = file.readAll();
        }
        keeper.reset();
        // Killed: the rewrite on leaving never happened.
        if (killed) {
            drainWork();
            writeFile(m_path, appended);
        }
    }
    drainWork();
    if (!killed) {
        // Rewritten: the live units, and what was removed from the page, one record an author.
        const QList<QJsonObject> records = fileRecords(m_path);
        QCOMPARE(recordsOf(records, QStringLiteral("remove")).size(), 0);
        QVERIFY(!recordsOf(records, QStringLiteral("removed")).isEmpty());
    }

    for (int restart = 0; restart < 2; ++restart) {
        BoardKeeper keeper(m_path, kClass);
        auto board = makeBoard();
        restoreAll(keeper, board.get(), kBoard, kMaterial);
        const AuthorRanges removed = board->board().removedIds(page);
        QVERIFY2(removed.value(kMia).contains(101) && removed.value(kMia).contains(102),
            qPrintable(BoardManifest::rangesText(removed)));
        const QStringList before = looksOf(board->board().pageUnits(page));
        QCOMPARE(board->board().pageUnits(page).size(), how == ErasePage ? 0 : 2);
        // Mia is back: her board offers the units again (its answer to the catch-up, a resend); they stay away.
        board->board().receiveNewDrawMsg(from(kMia), sentAgain(*board, miasFirst.get(), page));
        board->board().receiveNewDrawMsg(from(kMia), sentAgain(*board, miasSecond.get(), page));
        QCOMPARE(looksOf(board->board().pageUnits(page)), before);
        // What she draws anew is taken.
        std::unique_ptr<DrawLayer> miasNew(withId(curve(kMia, 3), 103 + quint64(restart)));
        board->board().receiveNewDrawMsg(from(kMia), sentAgain(*board, miasNew.get(), page));
        QCOMPARE(board->board().pageUnits(page).size(), before.size() + 1);
        board->board().removeLastStroke(kMia, page);
        // Left again, and rewritten: the removals stay in the file for the next restart.
    }
}

void TestBoardKeeper::removalsKeptWithinWhatABoardRemembers()
{
    // More of Mia's units removed from a page than a board remembers ranges of: the newest are kept, as the board
    // keeps them, and every record stays within what a record may hold.
    const int most = BoardUnits::kMostRemovalRanges;
    {
        BoardKeeper keeper(m_path, kClass);
        auto board = makeBoard();
        restoreAll(keeper, board.get(), kBoard, kMaterial);
        for (int i = 0; i < most + 10; ++i)
            board->board().addUnit(0, withId(curve(kMia, i, 2), 1000 + 2 * quint64(i)));
        board->board().clearUserUnits(kMia, 0);
        QCOMPARE(board->board().removedIds(0).value(kMia).rangeCount(), most);
    }
    drainWork();
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    while (!file.atEnd())
        QVERIFY(file.readLine().size() < BoardJournal::kMostLineBytes);
    BoardKeeper keeper(m_path, kClass);
    auto board = makeBoard();
    restoreAll(keeper, board.get(), kBoard, kMaterial);
    const SerialRanges removed = board->board().removedIds(0).value(kMia);
    QCOMPARE(removed.rangeCount(), most);
    QVERIFY(removed.contains(1000 + 2 * quint64(most + 9)));
    QVERIFY(!removed.contains(1000));
}

namespace {

// What the teacher's board may hold that its records must keep whole.
enum Kept
{
    FilledOutline, // a filled rectangle received as 300 segments
    ManyLines, // a text of more lines than a text keeps
    LeadingFeff,
    FeffAfterLineFeed,
    FeffFont,
    LoneSurrogate,
    OneRowHigh, // the teacher's text whose corners lie on one row
    BoldItalic,
    Square,
    Circle,
    Arrow
};

DrawLayer *keptUnit(int which)
{
    switch (which) {
    case FilledOutline: {
        // As a 300 of a filled rectangle rebuilds it: its closed outline, filled.
        auto *unit = new DrawCurveUnit(4, QColor(10, 20, 30), kLeo, true);
        for (const QPoint &p :
            {QPoint(1000, 2000), QPoint(3000, 2000), QPoint(3000, 6000), QPoint(1000, 6000), QPoint(1000, 2000)})
            unit->appendPoint(p);
        return unit;
    }
    case ManyLines: {
        QStringList lines;
        for (int i = 0; i < TextUnit::kMaxLines + 50; ++i)
            lines << QString::number(i);
        return text(kMia, lines.join(QLatin1Char('\n')));
    }
    case LeadingFeff:
        return text(kMia, QStringLiteral("\uFEFFcat"));
    case FeffAfterLineFeed:
        return text(kMia, QStringLiteral("cat\n\uFEFFdog"));
    case FeffFont: {
        auto *unit = new TextUnit(Qt::darkGreen, kMia, QStringLiteral("\uFEFFDejaVu Sans"));
        unit->setText(QStringLiteral("owl"));
        unit->setFontSize(30);
        unit->setRect(QRect(QPoint(1000, 6000), QPoint(5000, 7000)));
        return unit;
    }
    case LoneSurrogate:
        return text(kMia, QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b") + QChar(0xdc00));
    case OneRowHigh: {
        auto *unit = static_cast<TextUnit *>(text(kTeacher, QStringLiteral("low")));
        unit->setRect(QRect(QPoint(1000, 6000), QPoint(5000, 6000)));
        return unit;
    }
    case BoldItalic: {
        auto *unit = static_cast<TextUnit *>(text(kTeacher, QStringLiteral("bold")));
        unit->setFontWeight(63);
        unit->setFontStyle(1);
        return unit;
    }
    case Square:
    case Circle:
    case Arrow: {
        DrawUnit *unit = which == Square ? static_cast<DrawUnit *>(new DrawSquareUnit(2, Qt::red, kTeacher))
            : which == Circle            ? static_cast<DrawUnit *>(new DrawCircleUnit(2, Qt::red, kTeacher))
                                         : static_cast<DrawUnit *>(new DrawArrowLineUnit(2, Qt::red, kTeacher));
        unit->appendPoint(QPoint(2000, 3000));
        unit->appendPoint(QPoint(4000, 5000));
        return unit;
    }
    default:
        return nullptr;
    }
}

} // namespace

void TestBoardKeeper::everyUnitComesBackAsFiled_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("material");
    QTest::newRow("a filled rectangle received as segments") << int(FilledOutline) << kMaterial;
    QTest::newRow("a text of more lines than a text keeps") << int(ManyLines) << kMaterial;
    QTest::newRow("a text beginning with U+FEFF") << int(LeadingFeff) << kMaterial;
    QTest::newRow("a U+FEFF after a line feed") << int(FeffAfterLineFeed) << kMaterial;
    QTest::newRow("a font name beginning with U+FEFF") << int(FeffFont) << kMaterial;
    QTest::newRow("a text with surrogates without their pairs") << int(LoneSurrogate) << kMaterial;
    QTest::newRow("a material id beginning with U+FEFF") << int(LeadingFeff) << QStringLiteral("\uFEFF701");
    QTest::newRow("the teacher's text one row high") << int(OneRowHigh) << kMaterial;
    QTest::newRow("the teacher's bold italic text") << int(BoldItalic) << kMaterial;
    QTest::newRow("a square") << int(Square) << kMaterial;
    QTest::newRow("a circle") << int(Circle) << kMaterial;
    QTest::newRow("an arrow") << int(Arrow) << kMaterial;
}

void TestBoardKeeper::everyUnitComesBackAsFiled()
{
    QFETCH(int, which);
    QFETCH(QString, material);
    QStringList filed;
    {
        BoardKeeper keeper(m_path, kClass);
        auto board = makeBoard();
        board->setClassInfo(nullptr, kClass, material);
        QCOMPARE(restoreAll(keeper, board.get(), kBoard, material), 0);
        board->board().addUnit(1, withId(curve(kTeacher, 1), 901));
        board->board().addUnit(1, withId(keptUnit(which), 77));
        board->board().addUnit(1, withId(curve(kMia, 2), 102));
        filed = fieldsOf(board->board().pageUnits(1));
        QCOMPARE(filed.size(), 3);
    }
    drainWork();
    // Read back twice: the second time as the first restart left the file.
    for (int restart = 0; restart < 2; ++restart) {
        BoardKeeper keeper(m_path, kClass);
        auto board = makeBoard();
        board->setClassInfo(nullptr, kClass, material);
        QCOMPARE(restoreAll(keeper, board.get(), kBoard, material), 3);
        QCOMPARE(fieldsOf(board->board().pageUnits(1)), filed);
    }
}

void TestBoardKeeper::filledOutlinePassedOnStaysFilled()
{
    // The teacher's board holds a member's filled rectangle as its outline; her catch-up passes it on in either form.
    std::unique_ptr<DrawLayer> outline(keptUnit(FilledOutline));
    const auto &unit = *static_cast<const DrawUnit *>(outline.get());
    const BoardMessages::Page where {kClass, kMaterial, 1, QSize(965, 500)};
    const DrawUnitEntity whole = BoardMessages::makeEntity(unit, where, false);
    QCOMPARE(whole.type, 1);
    QCOMPARE(whole.isFill, 1);
    int page = -1;
    std::unique_ptr<DrawUnit> rebuilt(BoardMessages::unitFromEntity(kTeacher, whole, &page));
    QVERIFY(rebuilt);
    QCOMPARE(page, 1);
    QCOMPARE(fieldsOf(rebuilt.get()),
        fieldsOf(outline.get()).replace(QStringLiteral("owner 1002"), QStringLiteral("owner 9001")));
    QCOMPARE(BoardMessages::strokeHeader(unit, where).isFill, 1);
    // An outline of more points than a filled one has is drawn unfilled, as a 300 of it is.
    DrawUnitEntity long305 = whole;
    for (int i = 0; i < DrawCurveUnit::kMostFilledPoints; ++i)
        long305.ptArray.append(long305.ptArray.first());
    std::unique_ptr<DrawUnit> longOne(BoardMessages::unitFromEntity(kTeacher, long305, &page));
    QVERIFY(longOne);
    QVERIFY(!longOne->isFill());
}

void TestBoardKeeper::aDamagedRecordLosesItselfAlone_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("lost");
    QTest::addColumn<QString>("warning");
    const QString unread = QStringLiteral("1 records could not be read (the first at byte");
    QTest::newRow("a changed byte") << "changed byte" << 1 << unread;
    QTest::newRow("a changed byte, still JSON") << "changed op" << 1 << "1 units could not be shown";
    QTest::newRow("a NUL") << "nul" << 1 << unread;
    QTest::newRow("a cut record") << "cut" << 1 << unread;
    QTest::newRow("an empty line") << "empty line" << 0 << unread;
    QTest::newRow("a line longer than any record") << "long line" << 0 << unread;
}

void TestBoardKeeper::aDamagedRecordLosesItselfAlone()
{
    QFETCH(QString, damage);
    QFETCH(int, lost);
    QFETCH(QString, warning);
    QStringList drawn;
    {
        BoardKeeper keeper(m_path, kClass);
        auto board = makeBoard();
        restoreAll(keeper, board.get(), kBoard, kMaterial);
        board->board().addUnit(0, withId(curve(kTeacher, 1), 901));
        board->board().addUnit(0, withId(curve(kMia, 2), 101));
        board->board().addUnit(0, withId(curve(kLeo, 3), 501));
        board->board().addUnit(0, withId(text(kTeacher, QStringLiteral("owl")), 902));
        SerialRanges removed;
        removed.add(90, 95);
        board->board().rememberRemoved(0, AuthorRanges {{kMia, removed}});
        keeper.flush();
        keeper.waitWritten();
        drawn = fieldsOf(board->board().pageUnits(0));
        // The program is killed: the file stays as appended.
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        QList<QByteArray> lines = bytes.split('\n');
        // Mia's unit, the second record, is the one damaged; the removals come after the units.
        const int mias = int(std::find_if(lines.cbegin(), lines.cend(), [](const QByteArray &line) {
            return line.contains("\"author\":\"1001\"");
        }) - lines.cbegin());
        QCOMPARE(mias, 2);
        QVERIFY(lines.size() > 5);
        QByteArray &line = lines[mias];
        if (damage == QLatin1String("changed byte"))
            line[line.indexOf(':')] = ';';
        else if (damage == QLatin1String("changed op"))
            line[line.indexOf("\"add\"") + 3] = 'x';
        else if (damage == QLatin1String("nul"))
            line[line.size() / 2] = '\0';
        else if (damage == QLatin1String("cut"))
            line.truncate(line.size() / 2);
        else if (damage == QLatin1String("empty line"))
            lines.insert(2, QByteArray());
        else
            lines.insert(2, QByteArray(int(BoardJournal::kMostLineBytes) + 100, 'x'));
        bytes = lines.join('\n');
        keeper.finish();
        drainWork();
        writeFile(m_path, bytes);
    }
    if (lost == 1)
        drawn.removeAt(1);

    for (int restart = 0; restart < 2; ++restart) {
        s_warnings.clear();
        s_previousHandler = qInstallMessageHandler(keepWarnings);
        BoardKeeper keeper(m_path, kClass);
        auto board = makeBoard();
        const int restored = restoreAll(keeper, board.get(), kBoard, kMaterial);
        keeper.waitWritten();
        qInstallMessageHandler(s_previousHandler);
        QCOMPARE(restored, 4 - lost);
        QCOMPARE(fieldsOf(board->board().pageUnits(0)), drawn);
        // What the class removed is restored as well.
        QVERIFY(board->board().removedIds(0).value(kMia).contains(93));
        // One warning, once: the file is rewritten without the bad record.
        if (restart == 0) {
            QCOMPARE(s_warnings.size(), 1);
            QVERIFY2(s_warnings.first().contains(warning), qPrintable(s_warnings.first()));
        } else {
            QCOMPARE(s_warnings, QStringList());
        }
    }
}

void TestBoardKeeper::aJournalOfRemovalsIsRewritten()
{
    // Removals alone, each written as it comes: the file is rewritten once it is twice what it keeps, as units are.
    const int removals = 1500;
    qint64 appended = 0;
    {
        BoardKeeper keeper(m_path, kClass);
        auto board = makeBoard();
        restoreAll(keeper, board.get(), kBoard, kMaterial);
        for (int i = 0; i < removals; ++i) {
            SerialRanges serials;
            serials.add(1000 + 2 * quint64(i));
            board->board().rememberRemoved(0, AuthorRanges {{kMia, serials}});
            keeper.flush();
        }
        keeper.waitWritten();
        appended = QFileInfo(m_path).size();
    }
    drainWork();
    const qint64 kept = QFileInfo(m_path).size();
    QCOMPARE(recordsOf(fileRecords(m_path), QStringLiteral("removed")).size(), 1);
    QVERIFY2(appended <= qMax(2 * kept, BoardJournal::kCompactFloorBytes) + 200,
        qPrintable(QStringLiteral("%1 bytes appended, %2 kept").arg(appended).arg(kept)));
    BoardKeeper keeper(m_path, kClass);
    auto board = makeBoard();
    restoreAll(keeper, board.get(), kBoard, kMaterial);
    QCOMPARE(board->board().removedIds(0).value(kMia).rangeCount(), removals);
}

void TestBoardKeeper::whatTheBoardHearsWhileRestoringHolds_data()
{
    QTest::addColumn<bool>("erase");
    QTest::newRow("Mia's undo of a kept unit and a resend of another") << false;
    QTest::newRow("the page erased") << true;
}

void TestBoardKeeper::whatTheBoardHearsWhileRestoringHolds()
{
    QFETCH(bool, erase);
    const int page = 2;
    std::unique_ptr<DrawLayer> miasSecond(withId(curve(kMia, 2), 102));
    {
        BoardKeeper keeper(m_path, kClass);
        auto board = makeBoard();
        restoreAll(keeper, board.get(), kBoard, kMaterial);
        board->board().addUnit(page, withId(curve(kTeacher, 4), 901));
        board->board().addUnit(page, withId(curve(kMia, 1), 101));
        board->board().addUnit(page, withId(curve(kMia, 2), 102));
        board->board().addUnit(page, withId(curve(kMia, 3), 103));
    }
    drainWork();
    {
        BoardKeeper keeper(m_path, kClass);
        auto board = makeBoard();
        QSignalSpy restored(&keeper, &BoardKeeper::restored);
        keeper.restore(&board->board(), kBoard, kMaterial);
        // Heard before any kept unit is filed: the file is still being read.
        board->board().receiveNewDrawMsg(from(kMia), sentAgain(*board, miasSecond.get(), page));
        if (erase) {
            board->board().clearPage(page);
        } else {
            UndoDrawData undo {kClass, page + 1};
            undo.units = QStringLiteral("101");
            board->board().receiveUndo(from(kMia), undo);
        }
        QVERIFY(restored.wait(10000) || !restored.isEmpty());
        const QList<DrawLayer *> units = board->board().pageUnits(page);
        if (erase) {
            QCOMPARE(restored.first().at(1).toInt(), 0);
            QCOMPARE(units.size(), 0);
        } else {
            QCOMPARE(restored.first().at(1).toInt(), 2);
            QCOMPARE(heldOf(units, kMia, 101), 0);
            QCOMPARE(heldOf(units, kMia, 102), 1);
            QCOMPARE(heldOf(units, kMia, 103), 1);
            QCOMPARE(heldOf(units, kTeacher, 901), 1);
            QCOMPARE(units.size(), 3);
        }
    }
    drainWork();
    // The file keeps what the board held.
    BoardKeeper keeper(m_path, kClass);
    auto board = makeBoard();
    QCOMPARE(restoreAll(keeper, board.get(), kBoard, kMaterial), erase ? 0 : 3);
    QCOMPARE(heldOf(board->board().pageUnits(page), kMia, 101), 0);
    QCOMPARE(heldOf(board->board().pageUnits(page), kMia, 102), erase ? 0 : 1);
}

void TestBoardKeeper::serialsAreKeptWithTheBoard()
{
    {
        BoardKeeper keeper(m_path, kClass);
        auto board = makeBoard();
        restoreAll(keeper, board.get(), kBoard, kMaterial);
        board->board().addUnit(0, withId(curve(kTeacher, 1), UnitId::nextOwnSerial()));
        keeper.flush();
        keeper.waitWritten();
        const QList<QJsonObject> serials = recordsOf(fileRecords(m_path), QStringLiteral("serial"));
        QCOMPARE(serials.size(), 1);
        QCOMPARE(quint64(serials.first().value(QStringLiteral("last")).toDouble()), UnitId::lastOwnSerial());
        // Drawn again: the serial follows.
        board->board().addUnit(0, withId(curve(kTeacher, 2), UnitId::nextOwnSerial()));
    }
    drainWork();
    // Rewritten on the leave: the header keeps it.
    QCOMPARE(fileRecords(m_path).value(0).value(QStringLiteral("serial")).toDouble(), double(UnitId::lastOwnSerial()));

    // An earlier run gave serials far past this clock (the clock was set back since): the next ones follow them.
    const quint64 earlier = UnitId::lastOwnSerial() + 3600ULL * 1000 * 1000;
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::Append));
        file.write(QStringLiteral("{\"op\":\"serial\",\"last\":%1}\n").arg(earlier).toLatin1());
    }
    BoardKeeper keeper(m_path, kClass);
    auto board = makeBoard();
    QCOMPARE(restoreAll(keeper, board.get(), kBoard, kMaterial), 2);
    QVERIFY(UnitId::nextOwnSerial() > earlier);
}

PELTO_QTEST_MAIN(TestBoardKeeper)
#include "tst_boardkeeper.moc"
