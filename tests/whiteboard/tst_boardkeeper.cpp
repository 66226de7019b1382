// The teacher's board kept for her return: every page's units with their owners written to a file of her own,
// read back by a keeper made anew (a restart) onto a board made anew, the file owner-only, written shortly after a
// change, removed when the class is over, and a damaged or oversized file refused without restoring anything.
#include "core/Paths.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "tests/support/TestMain.h"
#include "whiteboard/AnimationPaintBoard.h"
#include "whiteboard/BoardKeeper.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/DrawEllipseUnit.h"
#include "whiteboard/DrawRectUnit.h"
#include "whiteboard/TextUnit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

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

QMap<int, QStringList> boardLooks(const BoardCanvas &board, int pages = 8)
{
    QMap<int, QStringList> looks;
    for (int page = 0; page < pages; ++page) {
        if (!board.pageUnits(page).isEmpty())
            looks.insert(page, looksOf(board.pageUnits(page)));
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
    board.addUnit(0, curve(kTeacher, 1));
    board.addUnit(0, curve(kMia, 2, 60));
    board.addUnit(0, rect(kLeo, 3, true));
    board.addUnit(0, text(kMia, QStringLiteral("cat")));
    board.addUnit(0, curve(kMia, 4));
    board.removeLastStroke(kMia, 0); // Mia's last curve goes
    board.addUnit(2, ellipse(kTeacher));
    board.addUnit(2, text(kTeacher, QStringLiteral("Hello, Mia!")));
    board.addUnit(2, curve(kLeo, 5));
    board.addUnit(2, rect(kLeo, 6, false));
    board.clearUserUnits(kLeo, 2); // Leo's units of page 3 erased
    board.addUnit(2, curve(kMia, 7));
    board.addUnit(4, curve(kLeo, 8));
    board.addUnit(4, curve(kTeacher, 9));
    board.addUnit(5, curve(kMia, 10));
    board.clearPage(5); // the teacher erased page 6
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

QByteArray keptFile(
    const QJsonObject &pages, int version = BoardKeeper::kFormatVersion, const QString &classId = kClass)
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
        QCOMPARE(keeper.restore(board.get(), kBoard, kMaterial), 0);
        drawLesson(*board);
        drawn = boardLooks(*board);
        QCOMPARE(drawn.keys(), QList<int>({0, 2, 4}));
        QCOMPARE(drawn.value(0).size(), 4);
        QCOMPARE(drawn.value(2).size(), 3);
        // The keeper holds the board as it stands: its records are the class's own, each naming its author.
        QCOMPARE(keeper.pages(kBoard, kMaterial), QList<int>({0, 2, 4}));
        const QJsonArray page0 = keeper.pageRecords(kBoard, kMaterial, 0);
        QCOMPARE(page0.size(), 4);
        QCOMPARE(page0.at(0)[QStringLiteral("kind")].toInt(), int(SendAndReceiveMsg::MsgType_WBDraw_New));
        QCOMPARE(page0.at(1)[QStringLiteral("data")][QStringLiteral("author")].toString(), kMia);
        QCOMPARE(page0.at(2)[QStringLiteral("data")][QStringLiteral("author")].toString(), kLeo);
        QCOMPARE(page0.at(3)[QStringLiteral("kind")].toInt(), int(SendAndReceiveMsg::MsgType_WBText));
        QCOMPARE(page0.at(3)[QStringLiteral("data")][QStringLiteral("author")].toString(), kMia);
        // The keeper goes with the program (a restart): what it holds is written.
    }
    QVERIFY(QFile::exists(m_path));

    BoardKeeper keeper(m_path, kClass);
    auto board = makeBoard(restoredSize);
    QCOMPARE(keeper.restore(board.get(), kBoard, kMaterial), 9);
    QCOMPARE(boardLooks(*board), drawn);
    // Another board of the class, or another material, gets none of them.
    auto other = makeBoard();
    QCOMPARE(keeper.restore(other.get(), QStringLiteral("pdf"), kMaterial), 0);
    QCOMPARE(keeper.restore(makeBoard().get(), kBoard, QStringLiteral("702")), 0);

    // The restored board is kept on: an undo by its owner after the restart is kept too.
    board->removeLastStroke(kLeo, 4);
    keeper.flush();
    BoardKeeper again(m_path, kClass);
    auto third = makeBoard();
    QCOMPARE(again.restore(third.get(), kBoard, kMaterial), 8);
    QCOMPARE(looksOf(third->pageUnits(4)), looksOf(board->pageUnits(4)));
    QCOMPARE(third->pageUnits(4).size(), 1);
    QCOMPARE(third->pageUnits(4).at(0)->ownerId(), kTeacher);
}

void TestBoardKeeper::fileIsNamedOnlyForPlainIds()
{
    const QString path = BoardKeeper::pathFor(kClass, kTeacher);
    QCOMPARE(path, joinPath(joinPath(dataRootDir(), QStringLiteral("boards")), QStringLiteral("50001-9001.json")));
    QVERIFY(BoardKeeper::pathFor(QStringLiteral("../50001"), kTeacher).isEmpty());
    QVERIFY(BoardKeeper::pathFor(kClass, QStringLiteral("9001/x")).isEmpty());
    QVERIFY(BoardKeeper::pathFor(QString(), kTeacher).isEmpty());
    QVERIFY(BoardKeeper::pathFor(kClass, QString()).isEmpty());
}

void TestBoardKeeper::writesShortlyAfterChangesOwnerOnly()
{
    // Whatever the user's umask, the kept board is hers alone.
    const mode_t oldMask = ::umask(0);
    BoardKeeper keeper(m_path, kClass);
    auto board = makeBoard();
    keeper.restore(board.get(), kBoard, kMaterial);
    board->addUnit(0, curve(kTeacher, 1));
    board->addUnit(0, curve(kMia, 2));
    // Changes are written together, a moment later, not one write each.
    QVERIFY(!QFile::exists(m_path));
    QTRY_VERIFY(QFile::exists(m_path));
    ::umask(oldMask);
    QCOMPARE(modeOf(m_path), mode_t(0600));
    QCOMPARE(modeOf(QFileInfo(m_path).absolutePath()), mode_t(0700));

    BoardKeeper reader(m_path, kClass);
    auto restored = makeBoard();
    QCOMPARE(reader.restore(restored.get(), kBoard, kMaterial), 2);
}

void TestBoardKeeper::keptOnLeaveRemovedAtClassEnd()
{
    {
        BoardKeeper keeper(m_path, kClass);
        auto board = makeBoard();
        keeper.restore(board.get(), kBoard, kMaterial);
        board->addUnit(1, curve(kTeacher, 1));
        // The leave writes at once.
        keeper.flush();
        QVERIFY(QFile::exists(m_path));
    }
    QVERIFY(QFile::exists(m_path));

    auto board = makeBoard();
    {
        BoardKeeper keeper(m_path, kClass);
        QCOMPARE(keeper.restore(board.get(), kBoard, kMaterial), 1);
        // The class is over: the file goes, and what is drawn after is not written.
        keeper.finish();
        QVERIFY(!QFile::exists(m_path));
        board->addUnit(1, curve(kTeacher, 2));
        keeper.flush();
        QVERIFY(!QFile::exists(m_path));
    }
    QVERIFY(!QFile::exists(m_path));
    BoardKeeper next(m_path, kClass);
    QCOMPARE(next.restore(makeBoard().get(), kBoard, kMaterial), 0);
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
        keeper.restore(board.get(), kBoard, kMaterial);
        board->addUnit(0, curve(kTeacher, 1));
    }
    for (const QString &name : stale + QStringList {QStringLiteral("notes.txt"), QFileInfo(m_path).fileName()}) {
        QFile file(joinPath(folder, name));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old.toLocalTime(), QFileDevice::FileModificationTime));
    }

    BoardKeeper keeper(m_path, kClass);
    for (const QString &name : stale)
        QVERIFY2(!QFile::exists(joinPath(folder, name)), qPrintable(name));
    for (const QString &name : recent)
        QVERIFY2(QFile::exists(joinPath(folder, name)), qPrintable(name));
    QCOMPARE(keeper.restore(makeBoard().get(), kBoard, kMaterial), 1);
}

void TestBoardKeeper::unreadableFileRestoresNothing_data()
{
    const QJsonObject curveRecord {{QStringLiteral("kind"), int(SendAndReceiveMsg::MsgType_WBDraw_New)},
        {QStringLiteral("data"),
            QJsonObject {{QStringLiteral("page"), 1}, {QStringLiteral("type"), 1}, {QStringLiteral("size"), 3},
                {QStringLiteral("color"), 4278190335.0}, {QStringLiteral("ptArray"), QJsonArray {65537, 131074}},
                {QStringLiteral("author"), kMia}}}};
    const QJsonObject goodPages {{QStringLiteral("0"), QJsonArray {curveRecord}}};

    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    QTest::newRow("not JSON") << QByteArray("{\"version\":1,\"boards\":{\"courseware\":") << "not JSON";
    QTest::newRow("a list") << QByteArray("[1,2,3]") << "not JSON";
    QTest::newRow("another version") << keptFile(goodPages, 2) << "version 2, not 1";
    QTest::newRow("no version") << QByteArray("{\"class\":\"50001\",\"boards\":{}}") << "version";
    QTest::newRow("another class") << keptFile(goodPages, 1, QStringLiteral("50002")) << "another class";
    QTest::newRow("a page that is no number")
        << keptFile(QJsonObject {{QStringLiteral("first"), QJsonArray {curveRecord}}}) << "page first";
    QTest::newRow("a negative page") << keptFile(QJsonObject {{QStringLiteral("-1"), QJsonArray {curveRecord}}})
                                     << "page -1";
    QTest::newRow("a page that is no list") << keptFile(QJsonObject {{QStringLiteral("0"), curveRecord}}) << "page 0";
    QTest::newRow("too big") << QByteArray() << "more than";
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
        QVERIFY(file.resize(BoardKeeper::kMostFileBytes + 1));
    } else {
        writeFile(m_path, content);
    }
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral("^<WhiteBoard> kept board not restored: .*%1.*; the file is set aside$")
                               .arg(QRegularExpression::escape(why))));
    BoardKeeper keeper(m_path, kClass);
    auto board = makeBoard();
    QCOMPARE(keeper.restore(board.get(), kBoard, kMaterial), 0);
    QVERIFY(board->pageUnits(0).isEmpty());
    // The file is left for a look, under another name; the board is kept afresh.
    QVERIFY(QFile::exists(m_path + QStringLiteral(".unreadable")));
    QVERIFY(!QFile::exists(m_path));
    board->addUnit(3, curve(kTeacher, 1));
    keeper.flush();
    BoardKeeper reader(m_path, kClass);
    QCOMPARE(reader.restore(makeBoard().get(), kBoard, kMaterial), 1);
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
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral("^<WhiteBoard> kept board: 6 units of material 701 could not be shown$")));
    BoardKeeper keeper(m_path, kClass);
    auto board = makeBoard();
    QCOMPARE(keeper.restore(board.get(), kBoard, kMaterial), 2);
    QCOMPARE(board->pageUnits(0).size(), 2);
    QCOMPARE(board->pageUnits(0).at(1)->ownerId(), kMia);
    // What is kept from then on is what the board shows.
    QCOMPARE(keeper.pageRecords(kBoard, kMaterial, 0).size(), 2);
}

PELTO_QTEST_MAIN(TestBoardKeeper)
#include "tst_boardkeeper.moc"
