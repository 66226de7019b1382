// What the boards send goes through the class's outbox they are handed: once per action, as the logged-in user,
// with the class id and the message types the members' boards read; without an outbox, a roster or an open
// class nothing goes out. What they hear comes through the class's inbox they are handed: a board or view
// without one (a preview's), with its drawing messages off, or after the class was left hears nothing.
#include "core/BuiltinSettings.h"
#include "protocol/DrawUnitEntity.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/StrokeCodec.h"
#include "protocol/TurnToPageData.h"
#include "protocol/WBTextData.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "tests/support/BoardHearing.h"
#include "tests/support/TestMain.h"
#include "tests/whiteboard/BoardFixture.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "whiteboard/AnimationPaintBoard.h"
#include "whiteboard/AnimationWebPage.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/TextUnit.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace pelto::test;

namespace {

// A page that only reports; the courseware view's sends need no real player.
class QuietPage final : public AnimationWebPage
{
public:
    explicit QuietPage(QWidget *view)
        : AnimationWebPage(view)
        , m_widget(new QWidget(view))
    { }
    QWidget *widget() const override { return m_widget; }
    void load(const QUrl &) override { }
    QString loadLessonJson(const QString &, const QString &) override { return QString(); }
    bool isPageLoaded() const override { return true; }
    void cacheMessage(const QString &) override { }
    void sendMessage(const QString &) override { }

private:
    QWidget *m_widget;
};

// How the part is set up before it acts.
enum class Handed
{
    Outbox, // a roster and the class's outbox, as the class window hands them
    NoOutbox, // a roster only: a board outside the class session
    Released, // both, then the class's roster released as the class closes
    NoClassOpen, // both, but no class is open in the outbox
};

// How a board hears the class.
enum class Hearing
{
    Inbox, // the class's inbox and its drawing messages on, as the class window hands them
    NoInbox, // none: a preview's board
    DrawingOff, // the inbox, but the board the class does not draw on lets the drawing messages go
    ClassLeft, // the inbox, then the class is left
};

// A student's courseware view of lesson m7 in the class, filling a 1000 x 600 window; its page stays quiet.
AnimationCoursewareView *coursewareIn(QWidget &window, UserList &roster)
{
    window.resize(1000, 600);
    AnimationCoursewareView::Hooks hooks;
    hooks.webPage = [](QWidget *view) { return new QuietPage(view); };
    auto *view = new AnimationCoursewareView(std::move(hooks), false, &window);
    view->setGeometry(0, 0, 1000, 600);
    view->setMaterialInfo(QStringLiteral("m7"), {QString(), QString(), QStringLiteral("Lesson"), QString()});
    view->setClassInfo(&roster, kClassId);
    return view;
}

} // namespace

Q_DECLARE_METATYPE(Handed)
Q_DECLARE_METATYPE(Hearing)

class TestBoardOutbox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void boardSendsOnceThroughItsOutbox_data();
    void boardSendsOnceThroughItsOutbox();
    void coursewareSendsOnceThroughItsOutbox_data();
    void coursewareSendsOnceThroughItsOutbox();
    void resourceReportCountsOnlyOnTheViewThatTurnsPages_data();
    void resourceReportCountsOnlyOnTheViewThatTurnsPages();
    void boardHearsTheClassThroughItsInbox_data();
    void boardHearsTheClassThroughItsInbox();
    void coursewareHearsTheClassThroughItsInbox_data();
    void coursewareHearsTheClassThroughItsInbox();

private:
    // Hands the view the inbox, or not, and leaves the class, as hearing says.
    template<typename View> void hear(View *view, Hearing hearing);
    // A member's stroke on page 1 and the teacher's turn to page 2, as the dispatcher receives them.
    static void deliverStrokeAndTurn();

    QList<QJsonObject> takeSent();
    const ClassOutbox *outboxFor(Handed handed) const;
    static std::unique_ptr<DrawCurveUnit> stroke();
    static WBTextData text();
    // A text the own user placed.
    static TextUnit *ownText();

    QTemporaryDir m_tmp;
    UserList m_roster;
    ClassOutbox m_outbox = classOutbox();
    // The same dispatcher and sender, no class open.
    ClassOutbox m_closedOutbox = classOutbox(QString(), QString());
    std::shared_ptr<QStringList> m_sent;
    // The open class's id, which the inbox reads; emptied as the class is left.
    QString m_openClass;
    std::unique_ptr<ClassInbox> m_inbox;
    // The view's board hearing the inbox, as the class's boards hand the board shown the class's drawing messages.
    std::unique_ptr<QObject> m_hearing;
};

void TestBoardOutbox::initTestCase()
{
    registerProtocolMetaTypes();
    QVERIFY(m_tmp.isValid());
}

void TestBoardOutbox::init()
{
    useRole(m_tmp.path(), true, kOwnUid);
    fillRoster(m_roster);
    m_sent = std::make_shared<QStringList>();
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<ChannelCapture>(m_sent));
    m_openClass = kClassId;
    m_inbox = std::make_unique<ClassInbox>(
        ClassInbox::Source {[] { return SendAndReceiveMsg::instance(); }, [this] { return m_openClass; }});
}

void TestBoardOutbox::cleanup()
{
    Singleton<SendAndReceiveMsg>::destroy();
    setBuiltinSettingsFileForTesting(QString());
}

QList<QJsonObject> TestBoardOutbox::takeSent()
{
    QList<QJsonObject> envelopes;
    for (const QString &text : qAsConst(*m_sent))
        envelopes.append(envelopeOf(text));
    m_sent->clear();
    return envelopes;
}

const ClassOutbox *TestBoardOutbox::outboxFor(Handed handed) const
{
    if (handed == Handed::NoOutbox)
        return nullptr;
    return handed == Handed::NoClassOpen ? &m_closedOutbox : &m_outbox;
}

std::unique_ptr<DrawCurveUnit> TestBoardOutbox::stroke()
{
    auto unit = std::make_unique<DrawCurveUnit>(4, Qt::red, kOwnUid, false);
    for (const QPoint &point : {QPoint(100, 100), QPoint(200, 150), QPoint(300, 200)})
        unit->appendPoint(point);
    return unit;
}

TextUnit *TestBoardOutbox::ownText()
{
    auto *unit = new TextUnit(Qt::blue, kOwnUid, QStringLiteral("DejaVu Sans"));
    unit->setText(QStringLiteral("hello"));
    unit->setFontSize(380);
    unit->setRect(QRect(QPoint(1000, 2000), QPoint(4000, 5000)));
    return unit;
}

WBTextData TestBoardOutbox::text()
{
    WBTextData data;
    data.classid = kClassId;
    data.page = 2;
    data.rect = {1, 2};
    data.fontName = QStringLiteral("Arial");
    data.fontSize = 20;
    data.text = QStringLiteral("hello");
    return data;
}

namespace {

void addHandedRows(const QString &action, int type)
{
    QTest::newRow(qPrintable(action + QStringLiteral(", outbox handed"))) << action << Handed::Outbox << type << 1;
    QTest::newRow(qPrintable(action + QStringLiteral(", no outbox"))) << action << Handed::NoOutbox << type << 0;
    QTest::newRow(qPrintable(action + QStringLiteral(", roster released"))) << action << Handed::Released << type << 0;
    QTest::newRow(qPrintable(action + QStringLiteral(", no class open"))) << action << Handed::NoClassOpen << type << 0;
}

void addColumns()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<Handed>("handed");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
}

// The drawing actions both boards send, each in every way the board may have been handed its outbox.
void addDrawingRows()
{
    addColumns();
    addHandedRows(QStringLiteral("stroke"), MessageType::WBDraw_New);
    addHandedRows(QStringLiteral("stroke to an old member"), MessageType::WBDraw);
    addHandedRows(QStringLiteral("erase"), MessageType::WBErasure);
    addHandedRows(QStringLiteral("undo"), MessageType::WBUndo);
    addHandedRows(QStringLiteral("text"), MessageType::WBText);
}

// The one message's envelope and payload as the members' boards read them; page is the 1-based page drawn on.
void checkSent(const QList<QJsonObject> &sent, int type, int count, int page)
{
    QCOMPARE(sent.size(), count);
    if (count == 0)
        return;
    const QJsonObject &envelope = sent.first();
    QCOMPARE(envelope.value(QLatin1String("type")).toInt(), type);
    QCOMPARE(envelope.value(QLatin1String("sender")).toString(), kOwnUid);
    const QJsonObject data = envelope.value(QLatin1String("data")).toObject();
    QCOMPARE(data.value(QLatin1String("classid")).toString(), kClassId);
    switch (type) {
    case MessageType::WebPageTrigger:
        QCOMPARE(data.value(QLatin1String("data")).toString(), QStringLiteral(R"({"action":"open","id":3})"));
        Q_FALLTHROUGH();
    case MessageType::WBErasure:
        QCOMPARE(data.value(QLatin1String("mtlid")).toString(), QStringLiteral("m7"));
        Q_FALLTHROUGH();
    case MessageType::WBUndo:
        QCOMPARE(data.value(QLatin1String("toPage")).toInt(), page);
        break;
    case MessageType::WBText:
        QCOMPARE(data.value(QLatin1String("text")).toString(), QStringLiteral("hello"));
        break;
    default:
        QCOMPARE(strokePoints(data, type == MessageType::WBDraw_New).size(), 3);
    }
}

} // namespace

void TestBoardOutbox::boardSendsOnceThroughItsOutbox_data()
{
    addDrawingRows();
}

void TestBoardOutbox::boardSendsOnceThroughItsOutbox()
{
    QFETCH(QString, action);
    QFETCH(Handed, handed);
    QFETCH(int, type);
    QFETCH(int, count);
    BoardWindow window;
    WidgetWhiteBoard *board = window.open();
    QVERIFY(board);
    board->setUserList(&m_roster, kClassId);
    board->setOutbox(outboxFor(handed));
    board->setMaterialInfo(QStringLiteral("m7"), QString(), QString());
    QVERIFY(board->gotoPage(1, board->scalePercent()));
    if (handed == Handed::Released)
        board->slot_releaseUserList();
    if (action.startsWith(QLatin1String("stroke"))) {
        if (action.endsWith(QLatin1String("old member")))
            m_roster.setImProtocolVersion(kOtherUid, 2);
        // One segment, so that an old member's stroke is one message too.
        auto unit = stroke();
        board->board().sendStroke(unit.get());
    } else if (action == QLatin1String("erase")) {
        board->on_btnErase_clicked();
    } else if (action == QLatin1String("undo")) {
        board->board().undoOwn(board->currentPageIndex());
    } else {
        board->board().fileOwnText(ownText());
    }
    checkSent(takeSent(), type, count, 2);
}

void TestBoardOutbox::coursewareSendsOnceThroughItsOutbox_data()
{
    addDrawingRows();
    addHandedRows(QStringLiteral("page trigger"), MessageType::WebPageTrigger);
}

void TestBoardOutbox::coursewareSendsOnceThroughItsOutbox()
{
    QFETCH(QString, action);
    QFETCH(Handed, handed);
    QFETCH(int, type);
    QFETCH(int, count);
    QWidget window;
    AnimationCoursewareView *view = coursewareIn(window, m_roster);
    view->setOutbox(outboxFor(handed));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (handed == Handed::Released)
        view->slot_releaseUserList();
    AnimationPaintBoard *board = view->getPaintBoard();
    if (action.startsWith(QLatin1String("stroke"))) {
        if (action.endsWith(QLatin1String("old member")))
            m_roster.setImProtocolVersion(kOtherUid, 2);
        auto unit = stroke();
        board->board().sendStroke(unit.get());
    } else if (action == QLatin1String("erase")) {
        view->on_btnErase_clicked();
    } else if (action == QLatin1String("undo")) {
        view->on_btnUndo_clicked();
    } else if (action == QLatin1String("text")) {
        board->board().fileOwnText(ownText());
    } else {
        view->slot_onWebTrigger(QStringLiteral(R"({"action":"open","id":3})"));
    }
    checkSent(takeSent(), type, count, 1);
}

void TestBoardOutbox::resourceReportCountsOnlyOnTheViewThatTurnsPages_data()
{
    QTest::addColumn<bool>("turnsPages");
    QTest::newRow("the teacher's view") << true;
    QTest::newRow("a student's view") << false;
}

void TestBoardOutbox::resourceReportCountsOnlyOnTheViewThatTurnsPages()
{
    QFETCH(bool, turnsPages);
    // The program's role is the other one: only what the view was made with counts.
    useRole(m_tmp.path(), turnsPages, turnsPages ? kOwnUid : kTeacherUid);
    QWidget window;
    AnimationCoursewareView::Hooks hooks;
    QuietPage *page = nullptr;
    hooks.webPage = [&page](QWidget *view) { return page = new QuietPage(view); };
    auto *view = new AnimationCoursewareView(std::move(hooks), turnsPages, &window);
    QVERIFY(page);
    QSignalSpy complete(view, &AnimationCoursewareView::signal_completeDownload);
    emit page->signal_loadResourceFinished();
    QCOMPARE(view->isResourcesLoaded(), turnsPages);
    QCOMPARE(complete.count(), turnsPages ? 1 : 0);
    // The teacher's page is operated whenever no tool is chosen; a student's only with hand control.
    view->setHandControl(false);
    QCOMPARE(view->getPaintBoard()->testAttribute(Qt::WA_TransparentForMouseEvents), turnsPages);
    view->setHandControl(true);
    QVERIFY(view->getPaintBoard()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

namespace {

BoardModel &boardOf(WidgetWhiteBoard *board)
{
    return board->board();
}

BoardModel &boardOf(AnimationCoursewareView *view)
{
    return view->getPaintBoard()->board();
}

} // namespace

template<typename View> void TestBoardOutbox::hear(View *view, Hearing hearing)
{
    if (hearing == Hearing::NoInbox)
        return;
    view->setInbox(m_inbox.get());
    if (hearing != Hearing::DrawingOff)
        m_hearing = pelto::test::hearDrawing(*m_inbox, boardOf(view));
    // The class window connects the page turn to the view the class shows.
    connect(m_inbox.get(), &ClassInbox::turnToPageReceived, view, &View::slot_receiveTurnToPageMsg);
    if (hearing == Hearing::ClassLeft)
        m_openClass.clear();
}

void TestBoardOutbox::deliverStrokeAndTurn()
{
    const QVector<int> points {StrokeCodec::packPoint(QPoint(1000, 1000)), StrokeCodec::packPoint(QPoint(2000, 2000))};
    SendAndReceiveMsg *dispatcher = SendAndReceiveMsg::instance();
    dispatcher->receiveMsg(memberMessage(MessageType::WBDraw_New, kOtherUid,
        DrawUnitEntity {kClassId, QStringLiteral("m7"), 1, 3, 4278190335.0, 1, points, 0}.toJson()));
    dispatcher->receiveMsg(memberMessage(
        MessageType::WBPage, kTeacherUid, TurnToPageData {kClassId, QStringLiteral("m7"), 1, 2}.toJson()));
}

namespace {

void addHearingRows()
{
    QTest::addColumn<Hearing>("hearing");
    QTest::addColumn<int>("strokes");
    QTest::addColumn<int>("page");
    QTest::newRow("through the class's inbox") << Hearing::Inbox << 1 << 1;
    QTest::newRow("no inbox") << Hearing::NoInbox << 0 << 0;
    QTest::newRow("drawing messages off") << Hearing::DrawingOff << 0 << 1;
    QTest::newRow("class left") << Hearing::ClassLeft << 0 << 0;
}

} // namespace

void TestBoardOutbox::boardHearsTheClassThroughItsInbox_data()
{
    addHearingRows();
}

void TestBoardOutbox::boardHearsTheClassThroughItsInbox()
{
    QFETCH(Hearing, hearing);
    QFETCH(int, strokes);
    QFETCH(int, page);
    BoardWindow window;
    WidgetWhiteBoard *board = window.open();
    QVERIFY(board);
    board->setUserList(&m_roster, kClassId);
    board->setOutbox(&m_outbox);
    hear(board, hearing);
    deliverStrokeAndTurn();
    QCOMPARE(board->board().pageUnits(0).size(), strokes);
    QCOMPARE(board->currentPageIndex(), page);
}

void TestBoardOutbox::coursewareHearsTheClassThroughItsInbox_data()
{
    addHearingRows();
}

void TestBoardOutbox::coursewareHearsTheClassThroughItsInbox()
{
    QFETCH(Hearing, hearing);
    QFETCH(int, strokes);
    QFETCH(int, page);
    QWidget window;
    AnimationCoursewareView *view = coursewareIn(window, m_roster);
    view->setOutbox(&m_outbox);
    hear(view, hearing);
    deliverStrokeAndTurn();
    QCOMPARE(view->getPaintBoard()->board().pageUnits(0).size(), strokes);
    QCOMPARE(view->getPaintBoard()->currentPage(), page);
}

PELTO_QTEST_MAIN(TestBoardOutbox)
#include "tst_boardoutbox.moc"
