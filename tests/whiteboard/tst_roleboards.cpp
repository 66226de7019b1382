/*
 * Checks how the student's and the teacher's board differ in turning pages, erasing, undoing,
 * following messages and the helpdesk. openBoard() sets the role, builds the matching board with
 * its document and gives it roster, outbox and material id. What a board sends ends in m_sent
 * through the capture transport that init() installs, and takeSent() turns it into envelopes and
 * empties it. Log lines are gathered by a message handler for the tests that compare them. The
 * transport has to be in place before a board is opened, and cleanup() removes the window before
 * the sender.
 */
#include "chat/CommentCheckWidget.h"
#include "chat/WidgetHelpRemind.h"
#include "chat/WidgetHelpdeskStudent.h"
#include "chat/WidgetHelpdeskTeacher.h"
#include "chat/WidgetSendHelpdeskMsgSuccess.h"
#include "core/BuiltinSettings.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/StrokeCodec.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "tests/support/TestMain.h"
#include "tests/whiteboard/BoardFixture.h"
#include "whiteboard/BoardMessages.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/MaterialDoc.h"
#include "whiteboard/WidgetWhiteBoardStudent.h"
#include "whiteboard/WidgetWhiteBoardTeacher.h"
#include "widgets/UserCheckBox.h"
#include "widgets/promptMessageWidget.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

using namespace pelto::test;

namespace {

// Main-log lines of the running test, to check the lines the Part fixes.
QStringList s_logLines;
QtMessageHandler s_previousHandler = nullptr;

// Keeps the text and passes the message on to the handler that was there before, so the normal log
// output goes on while the tests look at s_logLines.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    s_logLines << text;
    if (s_previousHandler)
        s_previousHandler(type, context, text);
}

// A stroke of two points that differ from every other test stroke, so no two chain into one.
DrawLayer *strokeOf(const QString &owner, int index)
{
    auto *unit = new DrawCurveUnit(3, Qt::red, owner, false);
    // Each index moves the stroke 500 to the right: index 0 runs from x 100 to 300, index 1 from
    // 600 to 800, so end and start points of different strokes never meet.
    unit->appendPoint(QPoint(100 + 500 * index, 100));
    unit->appendPoint(QPoint(300 + 500 * index, 900));
    return unit;
}

// Keeps the order of the units, so a comparison shows which of several units of one owner was
// removed.
QStringList ownersOf(const QList<DrawLayer *> &units)
{
    QStringList owners;
    for (const DrawLayer *unit : units)
        owners << unit->ownerId();
    return owners;
}

} // namespace

class TestRoleBoards : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageButtons_data();
    void pageButtons();
    void eraseAndUndoByRole_data();
    void eraseAndUndoByRole();
    void studentFollowsTheTeacher_data();
    void studentFollowsTheTeacher();
    void shippedSelfHelpPages();
    void helpdeskTags_data();
    void helpdeskTags();
    void helpdeskParentCheck_data();
    void helpdeskParentCheck();
    void readTextFile_data();
    void readTextFile();
    void teacherHelpdesk();

private:
    WidgetWhiteBoard *openBoard(bool student);
    QList<QJsonObject> takeSent();

    QTemporaryDir m_tmp;
    std::unique_ptr<BoardWindow> m_window;
    // The boards are handed a pointer to it. It outlives them because cleanup() destroys the
    // window while this object still exists.
    UserList m_roster;
    // The class's outbox the boards are handed, as the session hands its own.
    ClassOutbox m_outbox = classOutbox();
    // Shared with the capture transport, which adds each sent text; init() makes a new list per
    // test.
    std::shared_ptr<QStringList> m_sent;
};

void TestRoleBoards::initTestCase()
{
    registerProtocolMetaTypes();
    QVERIFY(m_tmp.isValid());
    s_previousHandler = qInstallMessageHandler(captureMessage);
}

void TestRoleBoards::init()
{
    s_logLines.clear();
    m_sent = std::make_shared<QStringList>();
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<ChannelCapture>(m_sent));
    m_window = std::make_unique<BoardWindow>();
}

void TestRoleBoards::cleanup()
{
    // The handler of helpdeskParentCheck() refers to a local variable of that test, so it must not
    // outlast it.
    CommentCheckWidget::setExecHandler({});
    // The window goes first, so a board that is being destroyed still finds the sender in place.
    m_window.reset();
    Singleton<SendAndReceiveMsg>::destroy();
    setBuiltinSettingsFileForTesting(QString());
}

WidgetWhiteBoard *TestRoleBoards::openBoard(bool student)
{
    const QString own = student ? kOwnUid : kTeacherUid;
    useRole(m_tmp.path(), student, own);
    WidgetWhiteBoard *board = m_window->openWith([student](QWidget *parent, std::unique_ptr<MaterialDoc> doc) {
        // The casts give both branches one type; the two board classes have no common pointer type
        // the conditional could choose by itself.
        return student ? static_cast<WidgetWhiteBoard *>(new WidgetWhiteBoardStudent(parent, std::move(doc)))
                       : static_cast<WidgetWhiteBoard *>(new WidgetWhiteBoardTeacher(parent, std::move(doc)));
    });
    // A failed opening comes back as null and is caught by the QVERIFY in each calling test, since
    // QVERIFY cannot be used in a function that returns a value.
    if (!board)
        return nullptr;
    fillRoster(m_roster, own);
    board->setUserList(&m_roster, kClassId);
    board->setOutbox(&m_outbox);
    // The messages in studentFollowsTheTeacher() name the same material id. The URLs stay empty
    // because the pages come from the document passed in by the window.
    board->setMaterialInfo(QStringLiteral("m7"), QString(), QString());
    passPageTurnsToClass(board, kClassId);
    return board;
}

QList<QJsonObject> TestRoleBoards::takeSent()
{
    QList<QJsonObject> envelopes;
    for (const QString &text : qAsConst(*m_sent))
        envelopes.append(envelopeOf(text));
    m_sent->clear();
    return envelopes;
}

// Pages are counted from 0 in startPage and endPage but from 1 in sentPage and in the log. The log
// gives the page aimed at even where the board stays: from page index 2 next logs 4, and from 0
// previous logs 0.
void TestRoleBoards::pageButtons_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<int>("startPage");
    QTest::addColumn<bool>("next");
    QTest::addColumn<int>("endPage");
    QTest::addColumn<int>("sentPage"); // 1-based page of the 301, 0 for none
    QTest::addColumn<QString>("logLine");
    QTest::newRow("teacher: next on the last page") << false << 2 << true << 2 << 0 << "clicked next page, pageNum:4";
    QTest::newRow("teacher: next") << false << 0 << true << 1 << 2 << "clicked next page, pageNum:2";
    QTest::newRow("teacher: previous on the first page")
        << false << 0 << false << 0 << 0 << "clicked pre page, pageNum:0";
    QTest::newRow("teacher: previous") << false << 2 << false << 1 << 2 << "clicked pre page, pageNum:2";
    QTest::newRow("student: next") << true << 0 << true << 1 << 0 << QString();
}

void TestRoleBoards::pageButtons()
{
    QFETCH(bool, student);
    QFETCH(int, startPage);
    QFETCH(bool, next);
    QFETCH(int, endPage);
    QFETCH(int, sentPage);
    QFETCH(QString, logLine);
    WidgetWhiteBoard *board = openBoard(student);
    QVERIFY(board);
    QCOMPARE(board->pageCount(), 3);
    board->showPage(startPage);
    QCOMPARE(board->currentPageIndex(), startPage);
    s_logLines.clear();
    if (next)
        board->on_btnNextPage_clicked();
    else
        board->on_btnPrePage_clicked();
    QCOMPARE(board->currentPageIndex(), endPage);
    // Holds everything sent since the test began, so the counts also prove that showPage() tells
    // the class nothing.
    const QList<QJsonObject> sent = takeSent();
    if (sentPage == 0) {
        QVERIFY(sent.isEmpty());
    } else {
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value(QLatin1String("type")).toInt(), int(MessageType::WBPage));
        QCOMPARE(sent.first().value(QLatin1String("data")).toObject().value(QLatin1String("toPage")).toInt(), sentPage);
    }
    if (!logLine.isEmpty())
        QVERIFY2(s_logLines.contains(logLine), qPrintable(s_logLines.join(QLatin1Char('\n'))));
}

// The page starts with units of own, other, own and teacher, from first to last. The student's
// undo takes the third, the student's last but not the page's last; the teacher's undo takes the
// fourth. The student's erase leaves the units of others, the teacher's leaves none.
void TestRoleBoards::eraseAndUndoByRole_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<bool>("erase");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<int>("sentType");
    QTest::newRow("student erases own units only")
        << true << true << QStringList {kOtherUid, kTeacherUid} << int(MessageType::WBErasure);
    QTest::newRow("teacher empties the page") << false << true << QStringList() << int(MessageType::WBErasure);
    QTest::newRow("student undoes own last")
        << true << false << QStringList {kOwnUid, kOtherUid, kTeacherUid} << int(MessageType::WBUndo);
    QTest::newRow("teacher undoes own last")
        << false << false << QStringList {kOwnUid, kOtherUid, kOwnUid} << int(MessageType::WBUndo);
}

void TestRoleBoards::eraseAndUndoByRole()
{
    QFETCH(bool, student);
    QFETCH(bool, erase);
    QFETCH(QStringList, remaining);
    QFETCH(int, sentType);
    WidgetWhiteBoard *board = openBoard(student);
    QVERIFY(board);
    const QStringList owners {kOwnUid, kOtherUid, kOwnUid, kTeacherUid};
    for (int i = 0; i < owners.size(); ++i)
        board->board().addUnit(0, strokeOf(owners.at(i), i));
    // Another page keeps its units.
    board->board().addUnit(1, strokeOf(kOwnUid, 9));
    if (erase)
        board->on_btnErase_clicked();
    else
        board->on_btnUndo_clicked();
    QCOMPARE(ownersOf(board->board().pageUnits(0)), remaining);
    QCOMPARE(board->board().pageUnits(1).size(), 1);
    const QList<QJsonObject> sent = takeSent();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value(QLatin1String("type")).toInt(), sentType);
    QCOMPARE(sent.first().value(QLatin1String("data")).toObject().value(QLatin1String("toPage")).toInt(), 1);

    // Without a roster a student's board changes nothing and sends nothing.
    if (student) {
        // With the roster gone both buttons must do nothing, although the page may still hold a
        // unit of the student (after the undo row, the first one).
        board->slot_releaseUserList();
        board->on_btnErase_clicked();
        board->on_btnUndo_clicked();
        QCOMPARE(ownersOf(board->board().pageUnits(0)), remaining);
        QVERIFY(takeSent().isEmpty());
    }
}

void TestRoleBoards::studentFollowsTheTeacher_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("classId");
    QTest::addColumn<int>("currentPage"); // after the message
    QTest::addColumn<int>("unitsOnPage3");
    // 300 carries a stroke in segments, 305 a whole stroke and 304 a text. For each the same four
    // rules hold: the teacher's drawing turns the student's page, a classmate's is stored without
    // turning, and one from another class or from a sender missing from the roster is dropped.
    for (int type : {300, 305, 304}) {
        const QByteArray t = QByteArray::number(type);
        QTest::newRow(t + ": teacher draws on page 3") << type << kTeacherUid << kClassId << 2 << 1;
        QTest::newRow(t + ": another student draws on page 3") << type << kOtherUid << kClassId << 0 << 1;
        QTest::newRow(t + ": teacher of another class") << type << kTeacherUid << QStringLiteral("990000") << 0 << 0;
        QTest::newRow(t + ": not in the roster") << type << QStringLiteral("x9") << kClassId << 0 << 0;
    }
}

void TestRoleBoards::studentFollowsTheTeacher()
{
    QFETCH(int, type);
    QFETCH(QString, sender);
    QFETCH(QString, classId);
    QFETCH(int, currentPage);
    QFETCH(int, unitsOnPage3);
    WidgetWhiteBoard *board = openBoard(true);
    QVERIFY(board);
    QCOMPARE(board->currentPageIndex(), 0);
    const ImMsgInfo info {sender};
    // Here the page is the index 2, and the text message further down says 3 for the same page, as
    // its field counts from 1.
    const BoardMessages::Page page {classId, QStringLiteral("m7"), 2, board->pageImageSize()};
    DrawCurveUnit stroke(3, Qt::blue, sender, false);
    stroke.appendPoint(QPoint(1000, 1000));
    stroke.appendPoint(QPoint(4000, 3000));
    if (type == 305) {
        board->board().takeNewDrawMsg(info, BoardMessages::makeEntity(stroke, page));
    } else if (type == 300) {
        const DrawUnitEntity header = BoardMessages::strokeHeader(stroke, page);
        board->board().takeDrawMsg(
            info, BoardMessages::makeDrawUnitData(BoardMessages::makeSegmentDetail(header, header.ptArray), page));
    } else {
        WBTextData text;
        text.classid = classId;
        text.page = 3;
        text.color = BoardMessages::packColor(Qt::blue);
        // Two points, each packed by StrokeCodec into one integer.
        text.rect = {int(StrokeCodec::packPoint(QPoint(1000, 1000))), int(StrokeCodec::packPoint(QPoint(3000, 2000)))};
        text.fontSize = 300;
        text.text = QStringLiteral("look here");
        board->board().takeTextMsg(info, text);
    }
    QCOMPARE(board->currentPageIndex(), currentPage);
    QCOMPARE(board->board().pageUnits(2).size(), unitsOnPage3);
    // The message must reach page 3 or none; a unit on the page shown at the start would mean that
    // the page number was ignored.
    QVERIFY(board->board().pageUnits(0).isEmpty());
}

void TestRoleBoards::shippedSelfHelpPages()
{
    auto *board = qobject_cast<WidgetWhiteBoardStudent *>(openBoard(true));
    QVERIFY(board);
    // Read from the resources folder beside the program at construction.
    const QMap<int, QString> html = board->selfRescuePages();
    QCOMPARE(html.keys(), (QList<int> {0, 1, 2}));
    for (const QString &page : html)
        QVERIFY(page.startsWith(QLatin1String("<h3>")) && page.contains(QLatin1String("</ol>")));
}

// Pages follow in their own order, not that of the tags: 3, 4, 1 gives the pages 0, 1, 2. The rows
// place tag 1 on page 0, 4 on page 1 and 3 on page 2; 2 and 1 together show page 0 once. A tag
// without a page counts as none.
void TestRoleBoards::helpdeskTags_data()
{
    QTest::addColumn<QVector<int>>("tags");
    QTest::addColumn<QList<int>>("pages"); // empty: the thank-you toast
    QTest::addColumn<int>("missingFile"); // -1: all three files present
    QTest::newRow("{2, 1}: one page") << QVector<int> {2, 1} << QList<int> {0} << -1;
    QTest::newRow("{3, 4, 1}: all three in order") << QVector<int> {3, 4, 1} << QList<int> {0, 1, 2} << -1;
    QTest::newRow("{4}: page 1") << QVector<int> {4} << QList<int> {1} << -1;
    // Page 2 is expected here but has no text, so value() adds an empty string and the reminder
    // shows page 0 alone.
    QTest::newRow("{3, 1} without page 2's file") << QVector<int> {3, 1} << QList<int> {0, 2} << 2;
    QTest::newRow("none: the toast") << QVector<int> {} << QList<int> {} << -1;
    QTest::newRow("unknown tag: the toast") << QVector<int> {7} << QList<int> {} << -1;
}

void TestRoleBoards::helpdeskTags()
{
    QFETCH(QVector<int>, tags);
    QFETCH(QList<int>, pages);
    QFETCH(int, missingFile);
    auto *board = qobject_cast<WidgetWhiteBoardStudent *>(openBoard(true));
    QVERIFY(board);
    QTemporaryDir folder;
    QList<int> present;
    for (int i = 0; i < 3; ++i) {
        if (i == missingFile)
            continue;
        QFile file(folder.filePath(QStringLiteral("SelfRescue%1.html").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<h3>第%1页</h3>\n").arg(i).toUtf8());
        present << i;
    }
    // Replaces the shipped pages read at construction; the key check below proves that none of
    // them is left for a missing file.
    board->loadSelfRescuePages(folder.path());
    const QMap<int, QString> html = board->selfRescuePages();
    QCOMPARE(html.keys(), present);
    emit board->helpdesk()->signal_sentHelpdeskMsg(tags);
    const QList<promptMessageWidget *> toasts = board->findChildren<promptMessageWidget *>();
    if (pages.isEmpty()) {
        QVERIFY(!board->helpRemind());
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first()->displayedText(), QStringLiteral("您已成功发送信息，感谢您的反馈!"));
        return;
    }
    QVERIFY(toasts.isEmpty());
    QString expected;
    for (int page : pages)
        expected += html.value(page);
    QVERIFY(board->helpRemind());
    QVERIFY(board->helpRemind()->isVisible());
    QCOMPARE(board->helpRemind()->remedyText(), expected);
}

void TestRoleBoards::helpdeskParentCheck_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("reminderOpen");
    QTest::addColumn<int>("checks");
    QTest::addColumn<bool>("shown");
    QTest::newRow("parent check refused") << int(QDialog::Rejected) << false << 1 << false;
    QTest::newRow("parent check passed") << int(QDialog::Accepted) << false << 1 << true;
    // With a reminder still on screen the helpdesk does not open, and the parent is not asked.
    QTest::newRow("reminder still open") << int(QDialog::Accepted) << true << 0 << false;
}

void TestRoleBoards::helpdeskParentCheck()
{
    QFETCH(int, answer);
    QFETCH(bool, reminderOpen);
    QFETCH(int, checks);
    QFETCH(bool, shown);
    auto *board = qobject_cast<WidgetWhiteBoardStudent *>(openBoard(true));
    QVERIFY(board);
    if (reminderOpen) {
        emit board->helpdesk()->signal_sentHelpdeskMsg({1});
        QVERIFY(board->helpRemind()->isVisible());
    }
    int asked = 0;
    // Stands in for running the check dialog: counts the call and gives the row's answer at once,
    // so no dialog waits for input.
    CommentCheckWidget::setExecHandler([&asked, answer](CommentCheckWidget *) {
        ++asked;
        return answer;
    });
    board->showHelpdesk();
    QCOMPARE(asked, checks);
    QCOMPARE(board->helpdesk()->isVisible(), shown);
    QCOMPARE(board->helpdesk()->classId(), kClassId);
}

void TestRoleBoards::readTextFile_data()
{
    QTest::addColumn<QByteArray>("content"); // empty with missing: no file at all
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing file") << QByteArray() << true << QString();
    QTest::newRow("empty file") << QByteArray() << false << QString();
    QTest::newRow("UTF-8 with Windows line ends")
        << QByteArray("\xe4\xbd\xa0\xe5\xa5\xbd\r\nok") << false << QStringLiteral("你好\nok");
    // The length is given because the text would otherwise end at the zero byte: 6 + 1 + 5 = 12.
    QTest::newRow("stops at a zero byte") << QByteArray("before\0after", 12) << false << QStringLiteral("before");
}

void TestRoleBoards::readTextFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, missing);
    QFETCH(QString, text);
    const QString path = m_tmp.filePath(QStringLiteral("page.html"));
    // The rows share this path, so a file left by another row could make the missing-file row
    // fail.
    QFile::remove(path);
    if (!missing) {
        // Closed at the end of this block, so the content is written out before it is read back.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QCOMPARE(WidgetWhiteBoardStudent::readTextFile(path), text);
}

void TestRoleBoards::teacherHelpdesk()
{
    auto *board = qobject_cast<WidgetWhiteBoardTeacher *>(openBoard(false));
    QVERIFY(board);
    // The form lists the class members to pick, in roster order, with their uid and role.
    const QList<UserCheckBox *> boxes = board->helpdesk()->userBoxes();
    QCOMPARE(boxes.size(), m_roster.size());
    for (int i = 0; i < boxes.size(); ++i) {
        QCOMPARE(boxes.at(i)->text(), m_roster.getUserInfos().at(i).name);
        QCOMPARE(boxes.at(i)->getUid(), m_roster.getUserInfos().at(i).uid);
        QCOMPARE(boxes.at(i)->getUserType(), m_roster.getUserInfos().at(i).type);
    }
    QCOMPARE(board->helpdesk()->classId(), kClassId);
    board->showHelpdesk();
    QVERIFY(board->helpdesk()->isVisible());
    // The notice appears only once a report is delivered, so it is still null while the form is
    // open.
    QVERIFY(!board->sentNotice());
    // A delivered report (the form's own submit is covered with the form).
    emit board->helpdesk()->signal_sentHelpdeskMsg();
    QVERIFY(board->sentNotice());
    QVERIFY(board->sentNotice()->isVisible());
    QVERIFY(s_logLines.contains(QStringLiteral("You have sent helpdesk message to the backend system!")));
}

PELTO_QTEST_MAIN(TestRoleBoards)
#include "tst_roleboards.moc"
