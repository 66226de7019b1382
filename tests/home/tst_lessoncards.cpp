// The student's lesson cards and course list widgets: time texts, badges and button states, the unit
// name's elision, the loopback channel to the preview program (a test listener on a free port and a fake
// process table), its event records, the make-up preview report against a local HTTPS server, the list
// headers, and the stand-in preview program driven in-process. Time zone Asia/Shanghai, C locale.
#include "core/SignalQueueMgr.h"
#include "home/CourseCompleteHeader.h"
#include "home/CourseCompleteItem.h"
#include "home/CourseLoadFail.h"
#include "home/CourseMissedItem.h"
#include "home/CourseNotStartedHeader.h"
#include "home/CourseNotStartedItem.h"
#include "home/GlobalAppMgr.h"
#include "home/LessonCardFormat.h"
#include "home/PreviewChannel.h"
#include "home/WidgetNoCourseToBegin.h"
#include "net/HttpMgr.h"
#include "platform/os/ExecutableName.h"
#include "platform/os/IProcessTable.h"
#include "platform/os/ProcessTable.h"
#include "platform/preview/PreviewStandIn.h"
#include "platform/preview/PreviewViewer.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/StyleSheetHelper.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

using pelto::test::ActionEventLogFiles;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

// makeUpReport uses this path twice, to install the answer and to count the requests that reached
// it. Both must name the same path, or the count would stay at zero.
const QString kMakeUpPath = QStringLiteral("/PTV1/PcStudents/saveMakeUpEvents");

// Who runs and what was started, as the channel sees it.
class FakeProcessTable final : public platform::IProcessTable
{
public:
    // Program names that processes() reports. A test fills this before pressing a button, so that
    // the channel finds the program already there.
    QStringList running;
    // Program paths passed to startDetached, in call order. An empty list proves that no start was
    // even tried, since nothing else writes here.
    QStringList started;

    // Builds the list anew from the names on each call, so a change to running is seen at once.
    // The pids are made up, counting from 100: two names give 100 and 101. The third field stays
    // empty.
    QList<platform::ProcessEntry> processes() const override
    {
        QList<platform::ProcessEntry> list;
        qint64 pid = 100;
        for (const QString &name : running)
            list.append({pid++, name, QString()});
        return list;
    }
    // These lookups answer the same whatever running holds. Only processes() reflects the names,
    // so code under test that switched to another lookup would see no program at all.
    QList<qint64> findByName(const QString &) const override { return {}; }
    bool isRunning(qint64) const override { return false; }
    bool terminate(qint64) override { return false; }
    // Notes the program path and launches nothing; the other two arguments are dropped. It does
    // not add the program to running either, so after a start processes() still reports what the
    // test put there.
    qint64 startDetached(const QString &program, const QStringList &, const QString &) override
    {
        started << program;
        return 0;
    }
};

// The preview program's end of the channel: keeps every accepted connection and what it received.
class PreviewPeer : public QTcpServer
{
public:
    // Port 0 lets the system pick a free port, which the test then reads with serverPort(). The
    // result of listen() is not kept, so whoever creates a peer checks isListening(). The sockets
    // it accepts are children of the server and die with it.
    explicit PreviewPeer(quint16 port = 0) { listen(QHostAddress(QHostAddress::LocalHost), port); }
    QList<QTcpSocket *> sockets;
    // Waits for a total, not for new arrivals: sockets keeps growing, so waitForConnections(2)
    // after waitForConnections(1) needs just one more. It gives up after 100 rounds of 50 ms,
    // about five seconds, and returns at once if enough connections are already held.
    bool waitForConnections(int count)
    {
        for (int i = 0; i < 100 && sockets.size() < count; ++i) {
            if (waitForNewConnection(50)) {
                // One wake-up can leave several connections pending, so the queue is emptied in
                // each round. The order of acceptance is kept, and tests rely on it when they
                // index into sockets.
                while (QTcpSocket *s = nextPendingConnection())
                    sockets << s;
            }
        }
        return sockets.size() >= count;
    }
};

// The common starting point: an ordinary lesson, 10:40 to 11:05 on 2026-12-14, with a finished
// recording and a preview not yet done. Tests change only the fields they are about. Many expected
// strings are written out from these values, so an edit here reaches event bodies, URLs and labels
// further down.
BookedCourseDetail lesson(const QString &id = QStringLiteral("50101"))
{
    BookedCourseDetail l;
    l.id = id;
    // The seconds are computed from local time, so the cards show 10:40 again only while the test
    // runs in the same time zone that the cards convert with.
    l.begin_time = QString::number(QDateTime(QDate(2026, 12, 14), QTime(10, 40)).toSecsSinceEpoch());
    l.free_try = QStringLiteral("0");
    l.status = QStringLiteral("1");
    l.has_play_back_video = QStringLiteral("1");
    l.play_back_url = QStringLiteral("https://media.example.test/replay/50101.mp4?sig=a1");
    l.preview_url = QStringLiteral("https://preview.example.test/h5/701?unit=3");
    l.preview_status = QStringLiteral("0");
    l.micro_lesson_status = QStringLiteral("0");
    l.can_enter_class = true;
    l.has_micro_lesson = true;
    l.materials.mid = QStringLiteral("701");
    l.materials.cname = QStringLiteral("Level 2");
    l.materials.mname = QStringLiteral("Unit 3: Animals");
    l.teacher.nickname = QStringLiteral("Olsen");
    return l;
}

// Finds a child at any depth by both type and object name. Callers use the result without a check,
// so the warning is what tells which name in a form no longer matches.
template<typename T> T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("no child %s", name);
    return w;
}

// Sends one single event, where QTest::mouseClick would send a press and a release. This lets a
// test tell which of the two a widget reacts to. The event is delivered before the call returns,
// so signal counts can be checked straight away.
void press(QWidget *target, QEvent::Type type, Qt::MouseButton button)
{
    QMouseEvent event(type, QPointF(5, 5), button, button, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

// Every test gets its own log files, process table, preview listener and HTTPS server from init(),
// and gives them up in cleanup(); Qt Test calls both around each data row too. A typical test
// fills a card from lesson(), clicks a button and then compares three records: what the fake table
// was asked to start, what the listener received and what the logs hold. The singletons and the
// application's style sheet outlive a test, so whatever a test changes there must be put back.
class TestLessonCards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test pairs a slot with its rows by name: endTime runs once for each row of endTime_data.
    // Renaming one without the other would leave the test without its columns.
    void endTime_data();
    void endTime();
    void dateLabel_data();
    void dateLabel();
    void timeLabelsOnCards();
    void upcomingCardStates_data();
    void upcomingCardStates();
    void completedCardStates_data();
    void completedCardStates();
    void recordingNotReady();
    void missedCardStates_data();
    void missedCardStates();
    void microButtonWithoutMicroLesson();
    void ribbonsLieOnTheirCardCorners_data();
    void ribbonsLieOnTheirCardCorners();
    void unitNameElision();
    void coverShown();

    void eventBodies();
    void previewPayloadAndLeaveEvents_data();
    void previewPayloadAndLeaveEvents();
    void playbackAndPreviewAreIndependent();
    void runningProgramNotStartedAgain();
    void emptyPreviewUrlAsksForOldPreview();
    void refusedConnectionIsReleased();
    void startedProgramIsWaitedFor();
    void connectionOutlivesItsCard();

    void makeUpReport();

    void headerStates_data();
    void headerStates();
    void headerTabPresses();
    void headerMakeUpHidden();
    void notStartedHeaderColours();
    void loadFailAsksForReload();
    void emptyListNotice();

    void standInShowsUrlAndAnswersClosed();

private:
    // Gives access to the action records of the current test only. It is made first and dropped
    // last, so that it spans the whole life of the objects that write records.
    std::unique_ptr<ActionEventLogFiles> m_logs;
    // The platform layer holds only a raw pointer to this object, so it must stay alive until
    // cleanup() has set that pointer to null.
    std::unique_ptr<FakeProcessTable> m_table;
    // A test may drop this early to make connections fail, as refusedConnectionIsReleased does, so
    // code shared by the tests must not assume that it is still there.
    std::unique_ptr<PreviewPeer> m_peer;
    std::unique_ptr<LocalHttpServer> m_server;
    // Message boxes asked for during the current test, in order. The handler set in initTestCase
    // fills it and init() empties it.
    QList<MessageBoxGate::Request> m_boxes;
};

void TestLessonCards::initTestCase()
{
    pelto::test::trustTestCa();
    // Message boxes are recorded and answered with Ok instead of being shown, since a modal box
    // would halt the run with nobody there to press the button. The handler is set once for all
    // tests.
    MessageBoxGate::setHandler([this](const MessageBoxGate::Request &request) {
        m_boxes << request;
        return QMessageBox::Ok;
    });
}

void TestLessonCards::init()
{
    m_logs = std::make_unique<ActionEventLogFiles>();
    m_table = std::make_unique<FakeProcessTable>();
    // Installed before any card exists, so that a click can neither look at the real processes nor
    // start a real program.
    platform::setProcessTable(m_table.get());
    m_peer = std::make_unique<PreviewPeer>();
    QVERIFY(m_peer->isListening());
    // The channel is pointed at the port that the system gave this test's listener. The listener
    // must therefore be up first, and the check above ends init() if it is not.
    PreviewChannel::setPortForTesting(m_peer->serverPort());
    // The path leads nowhere on purpose, so even a real start could not bring a program up. Tests
    // also compare this exact text with what the fake table recorded.
    PreviewChannel::setProgramPathForTesting(QStringLiteral("/nonexistent/H5/peltoPreview"));
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    // The base URL carries the port of the server just created, so the configuration follows the
    // server, and the HTTP manager is initialised only after both.
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("student"));
    HttpMgr::instance()->init();
    // The theme lives in a singleton and the header tests switch it to night, so each test is put
    // back to day before it starts.
    GlobalAppMgr::instance()->setDayTime(true);
    m_boxes.clear();
}

void TestLessonCards::cleanup()
{
    // The pointer is cleared here while the table still exists. The next init() replaces the
    // table, and without this the platform layer would hold a dangling pointer in between.
    platform::setProcessTable(nullptr);
    PreviewChannel::setPortForTesting(0);
    PreviewChannel::setProgramPathForTesting(QString());
    m_peer.reset();
    // The HTTP manager goes before the server it talks to, so no request of this test is left
    // running against a server that is gone or carries over into the next test.
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
    m_logs.reset();
}

// A lesson lasts 25 minutes. The rows sit where the sum needs care: 10:40 gives 65 minutes and so
// 11:05, 23:50 wraps to 00:15, and 12:35 reaches exactly 60, which must read 13:00 and not 12:60.
void TestLessonCards::endTime_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<QString>("end");
    QTest::newRow("minutes carry into the hour") << 10 << 40 << QStringLiteral("11:05");
    QTest::newRow("past midnight") << 23 << 50 << QStringLiteral("00:15");
    QTest::newRow("same hour, leading zeros") << 9 << 5 << QStringLiteral("09:30");
    QTest::newRow("exactly the next hour") << 12 << 35 << QStringLiteral("13:00");
    QTest::newRow("midnight start") << 0 << 0 << QStringLiteral("00:25");
}

void TestLessonCards::endTime()
{
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(QString, end);
    QCOMPARE(LessonCardFormat::endTimeText(hour, minute), end);
}

void TestLessonCards::dateLabel_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("label");
    // Today is Monday 2026-12-14.
    QTest::newRow("today") << QDate(2026, 12, 14) << QStringLiteral("周一 (今日)");
    QTest::newRow("tomorrow") << QDate(2026, 12, 15) << QStringLiteral("周二 (明日)");
    // Only today and tomorrow have a weekday text. Every other day is a plain date, and that
    // includes yesterday in the next row.
    QTest::newRow("the day after") << QDate(2026, 12, 16) << QStringLiteral("2026-12-16");
    QTest::newRow("the past") << QDate(2026, 12, 13) << QStringLiteral("2026-12-13");
}

void TestLessonCards::dateLabel()
{
    QFETCH(QDate, day);
    QFETCH(QString, label);
    // Today is passed in as a parameter, so the rows hold whenever the test runs. The late hour
    // shows that calendar days are compared: 23:50 on the 15th is still tomorrow, although it is
    // almost two days after the start of the 14th.
    QCOMPARE(LessonCardFormat::dateLabelText(QDateTime(day, QTime(23, 50)), QDate(2026, 12, 14)), label);
}

void TestLessonCards::timeLabelsOnCards()
{
    // The upcoming card reads today's date itself.
    BookedCourseDetail l = lesson();
    // A start at 23:50 today ends at 00:15 tomorrow. The date label must follow the start, while
    // the time label wraps past midnight.
    const QDateTime start(QDate::currentDate(), QTime(23, 50));
    l.begin_time = QString::number(start.toSecsSinceEpoch());
    CourseNotStartedItem upcoming;
    upcoming.setCourseInfo(l);
    // Only the ending is compared, because the weekday in front of it depends on the day the test
    // runs.
    QVERIFY(child<QLabel>(&upcoming, "label_date")->text().endsWith(QStringLiteral(" (今日)")));
    QCOMPARE(child<QLabel>(&upcoming, "label_hms")->text(), QStringLiteral("23:50-00:15"));

    CourseCompleteItem completed;
    completed.setCourseInfo(lesson());
    // The completed card joins date and time in a single label and uses the plain date, without
    // the words for today or tomorrow.
    QCOMPARE(child<QLabel>(&completed, "label_complete_class_time")->text(), QStringLiteral("2026-12-14 10:40-11:05"));

    // A begin_time that is not a number is 1970-01-01 08:00 in Shanghai, never a crash.
    l.begin_time = QStringLiteral("soon");
    CourseNotStartedItem odd;
    odd.setCourseInfo(l);
    QCOMPARE(child<QLabel>(&odd, "label_date")->text(), QStringLiteral("1970-01-01"));
    QCOMPARE(child<QLabel>(&odd, "label_hms")->text(), QStringLiteral("08:00-08:25"));
}

void TestLessonCards::upcomingCardStates_data()
{
    QTest::addColumn<QString>("freeTry");
    QTest::addColumn<bool>("canEnter");
    QTest::addColumn<bool>("badgeShown");
    QTest::addColumn<bool>("trialBadge"); // else the form's test-lesson badge
    QTest::newRow("trial") << QStringLiteral("2") << true << true << true;
    QTest::newRow("ordinary, door closed") << QStringLiteral("0") << false << false << false;
    QTest::newRow("test lesson") << QStringLiteral("100") << true << true << false;
    // A value the card does not know leaves the badge as the form drew it, which is the test
    // lesson's look. That is why this row expects a visible badge that is not the trial one.
    QTest::newRow("unknown keeps the form's badge") << QStringLiteral("7") << true << true << false;
}

void TestLessonCards::upcomingCardStates()
{
    QFETCH(QString, freeTry);
    QFETCH(bool, canEnter);
    QFETCH(bool, badgeShown);
    QFETCH(bool, trialBadge);
    BookedCourseDetail l = lesson();
    l.free_try = freeTry;
    l.can_enter_class = canEnter;
    CourseNotStartedItem card;
    card.setCourseInfo(l);
    auto *badge = child<QLabel>(&card, "labCurseLabel");
    // The card itself is never shown, so isVisible() would be false for every child. isHidden()
    // tells only whether the badge was hidden explicitly, which is what the card decides.
    QCOMPARE(!badge->isHidden(), badgeShown);
    {
        // The badge as the program's sheet paints it, beside a test lesson's.
        qApp->setStyleSheet(StyleSheetHelper::readSheet(QStringLiteral(":/qss/main.qss")));
        // The style sheet belongs to the whole application. The guard removes it even when a
        // QCOMPARE below fails and returns early, so the next test does not start with a styled
        // application.
        const auto plainSheet = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        BookedCourseDetail test = lesson();
        test.free_try = QStringLiteral("100");
        CourseNotStartedItem testCard;
        testCard.setCourseInfo(test);
        const QImage testBadge = child<QLabel>(&testCard, "labCurseLabel")->grab().toImage();
        // The look is compared by pixels with a second card that is known to be a test lesson. A
        // hidden badge can still be grabbed, so the ordinary row is compared too: its picture must
        // equal the test lesson's, as trialBadge is false there.
        QCOMPARE(badge->grab().toImage() == testBadge, !trialBadge);
    }
    auto *join = child<QPushButton>(&card, "btnJoinClass");
    QCOMPARE(!join->isHidden(), canEnter);
    QCOMPARE(child<QLabel>(&card, "label_teacher_name")->text(), QStringLiteral("Olsen"));
    // With the door closed the button is hidden, so there is nothing to click. With it open, one
    // click must give one signal, and the signal must carry this card's lesson, recognised here by
    // its id.
    if (canEnter) {
        QSignalSpy joined(&card, &CourseNotStartedItem::signal_clickedJoinClass);
        QTest::mouseClick(join, Qt::LeftButton);
        QCOMPARE(joined.count(), 1);
        QCOMPARE(joined.at(0).at(0).value<BookedCourseDetail>().id, l.id);
    }
}

// The recording column covers four kinds of input: 1 is ready, 0 is being made, text that is no
// number counts as 0, and another number such as 2 leaves the form's own text, which reads as
// ready. The micro class button disappears only for the trial lesson, free_try 2.
void TestLessonCards::completedCardStates_data()
{
    QTest::addColumn<QString>("freeTry");
    QTest::addColumn<QString>("recording");
    QTest::addColumn<bool>("badgeShown");
    QTest::addColumn<bool>("microShown");
    QTest::addColumn<QString>("recordText");
    const QString ready = QStringLiteral("查看录屏");
    const QString making = QStringLiteral("录屏生成中...");
    QTest::newRow("trial hides micro class, recording ready") << "2"
                                                              << "1" << true << false << ready;
    QTest::newRow("ordinary, recording being made") << "0"
                                                    << "0" << false << true << making;
    QTest::newRow("test lesson, text not a number reads as 0") << "100"
                                                               << "x" << true << true << making;
    QTest::newRow("unknown badge, other number changes nothing") << "7"
                                                                 << "2" << true << true << ready;
}

void TestLessonCards::completedCardStates()
{
    QFETCH(QString, freeTry);
    QFETCH(QString, recording);
    QFETCH(bool, badgeShown);
    QFETCH(bool, microShown);
    QFETCH(QString, recordText);
    BookedCourseDetail l = lesson();
    l.free_try = freeTry;
    l.has_play_back_video = recording;
    CourseCompleteItem card;
    card.setCourseInfo(l);
    QCOMPARE(!child<QLabel>(&card, "labCurseLabel")->isHidden(), badgeShown);
    QCOMPARE(!child<QPushButton>(&card, "btn_micro_class")->isHidden(), microShown);
    QCOMPARE(child<QPushButton>(&card, "btnScreenRecord")->text(), recordText);
    {
        // The badge as the program's sheet paints it: a trial's differs from a test lesson's.
        qApp->setStyleSheet(StyleSheetHelper::readSheet(QStringLiteral(":/qss/main.qss")));
        const auto plainSheet = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        BookedCourseDetail test = lesson();
        test.free_try = QStringLiteral("100");
        CourseCompleteItem testCard;
        testCard.setCourseInfo(test);
        const QImage testBadge = child<QLabel>(&testCard, "labCurseLabel")->grab().toImage();
        // Only a trial has a picture of its own. The values 0, 100 and 7 all keep the form's
        // badge, so their pictures must be identical to the test lesson's, even where the badge is
        // hidden.
        QCOMPARE(child<QLabel>(&card, "labCurseLabel")->grab().toImage() == testBadge, freeTry != QLatin1String("2"));
    }
}

void TestLessonCards::recordingNotReady()
{
    BookedCourseDetail l = lesson();
    l.has_play_back_video = QStringLiteral("0");
    CourseCompleteItem card;
    card.setCourseInfo(l);
    auto *record = child<QPushButton>(&card, "btnScreenRecord");
    {
        // Grey while the recording is being made.
        qApp->setStyleSheet(StyleSheetHelper::readSheet(QStringLiteral(":/qss/main.qss")));
        const auto plainSheet = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        // Samples the button's face ten pixels in from the left at half its height. The colour
        // comes from the program's sheet, so the sheet has to be set before the grab.
        QCOMPARE(record->grab().toImage().pixelColor(10, record->height() / 2), QColor(QStringLiteral("#CCCBC9")));
    }
    // The button can still be clicked while the recording is being made, but the click must end at
    // the notice: no connection, no program start and no enter event. The checks below cover each
    // of these in turn.
    QTest::mouseClick(record, Qt::LeftButton);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.at(0).kind, MessageBoxGate::About);
    QCOMPARE(m_boxes.at(0).text, QStringLiteral("录屏生成中，请耐心等待"));
    QVERIFY(!card.playbackConnection());
    QVERIFY(m_table->started.isEmpty());
    QVERIFY(m_logs->eventBodies().isEmpty());
}

void TestLessonCards::missedCardStates_data()
{
    QTest::addColumn<QString>("beginTime");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("previewStatus");
    QTest::addColumn<bool>("hasMicro");
    QTest::addColumn<QString>("timeText");
    QTest::addColumn<bool>("badgeShown");
    const QString at = QString::number(QDateTime(QDate(2026, 12, 14), QTime(9, 5)).toSecsSinceEpoch());
    // Both 0 and an empty begin time mean that no time was chosen, and the card says so instead of
    // showing a date in 1970. Status 0 alone hides the make-up badge; 1 and 4 both show it.
    QTest::newRow("no time chosen, no make-up") << "0"
                                                << "0"
                                                << "0" << true << "未选时间" << false;
    QTest::newRow("empty time, make-up booked") << ""
                                                << "1"
                                                << "1" << false << "未选时间" << true;
    QTest::newRow("with a time, other status") << at << "4"
                                               << "0" << true << "2026-12-14 09:05-09:30" << true;
}

void TestLessonCards::missedCardStates()
{
    QFETCH(QString, beginTime);
    QFETCH(QString, status);
    QFETCH(QString, previewStatus);
    QFETCH(bool, hasMicro);
    QFETCH(QString, timeText);
    QFETCH(bool, badgeShown);
    BookedCourseDetail l = lesson();
    l.begin_time = beginTime;
    l.status = status;
    l.preview_status = previewStatus;
    l.has_micro_lesson = hasMicro;
    CourseMissedItem card;
    card.setCourseInfo(l);
    QCOMPARE(child<QLabel>(&card, "label_complete_class_time")->text(), timeText);
    QCOMPARE(!child<QLabel>(&card, "labCourseStatus")->isHidden(), badgeShown);
    {
        // A preview already done is pale, else the button is yellow.
        qApp->setStyleSheet(StyleSheetHelper::readSheet(QStringLiteral(":/qss/main.qss")));
        const auto plainSheet = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        auto *preview = child<QPushButton>(&card, "btn_preview");
        const QColor face = preview->grab().toImage().pixelColor(10, preview->height() / 2);
        // Compares two truths in one line: the face is the yellow exactly when the preview is not
        // yet done. It therefore fails both for a finished preview that stays yellow and for an
        // open one that turns pale.
        QCOMPARE(face == QColor(QStringLiteral("#FFE149")), previewStatus != QLatin1String("1"));
    }
    auto *micro = child<QPushButton>(&card, "btn_micro_class");
    QCOMPARE(micro->text(), hasMicro ? QStringLiteral("微课堂") : QStringLiteral("微课堂生成中..."));
    // Missed cards carry no lesson type badge. The plain findChild is used because child() would
    // print a warning for an absence that is expected here.
    QVERIFY(!card.findChild<QLabel *>(QStringLiteral("labCurseLabel")));
}

// Each row names the card kind, the widget the ribbon must lie on, the ribbon's object name and
// the side of its corner, where true is the right side. An object name changed in a form must be
// changed here as well.
void TestLessonCards::ribbonsLieOnTheirCardCorners_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("ribbon");
    QTest::addColumn<bool>("right");
    QTest::newRow("upcoming, trial") << "upcoming"
                                     << "widgetCard"
                                     << "labCurseLabel" << true;
    QTest::newRow("completed, trial") << "completed"
                                      << "widgetUpper"
                                      << "labCurseLabel" << false;
    QTest::newRow("missed, make-up") << "missed"
                                     << "widgetUpper"
                                     << "labCourseStatus" << true;
}

// A card's corner ribbon lies on the card, reaching its corner: not over the card's edge, not beside it.
void TestLessonCards::ribbonsLieOnTheirCardCorners()
{
    QFETCH(QString, kind);
    QFETCH(QString, body);
    QFETCH(QString, ribbon);
    QFETCH(bool, right);
    qApp->setStyleSheet(StyleSheetHelper::readSheet(QStringLiteral(":/qss/main.qss")));
    const auto plainSheet = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    BookedCourseDetail l = lesson();
    // One lesson serves all three kinds: free_try 2 brings out the trial ribbon on the upcoming
    // and completed cards, and status 1 the make-up ribbon on the missed card.
    l.free_try = QStringLiteral("2");
    l.status = QStringLiteral("1");
    std::unique_ptr<QWidget> card;
    if (kind == QLatin1String("upcoming")) {
        // setCourseInfo is not part of QWidget, so it is called on the concrete type before the
        // card is handed to the common pointer, which then owns it.
        auto *item = new CourseNotStartedItem;
        item->setCourseInfo(l);
        card.reset(item);
    } else if (kind == QLatin1String("completed")) {
        auto *item = new CourseCompleteItem;
        item->setCourseInfo(l);
        card.reset(item);
    } else {
        auto *item = new CourseMissedItem;
        item->setCourseInfo(l);
        card.reset(item);
    }
    const QWidget *cardBody = child<QWidget>(card.get(), body.toLatin1().constData());
    auto *badge = child<QLabel>(card.get(), ribbon.toLatin1().constData());
    QVERIFY(!badge->isHidden());
    // geometry() is given in the coordinates of a widget's own parent, so this comparison means
    // something only as long as the ribbon and the card body are siblings. Moving one of them into
    // another container in the form would break the check.
    QVERIFY2(cardBody->geometry().contains(badge->geometry()),
        qPrintable(QStringLiteral("%1 at %2,%3").arg(ribbon).arg(badge->x()).arg(badge->y())));
    // The ribbon's band meets the card's top edge next to the corner it is drawn for.
    const QImage picture = badge->grab().toImage();
    const int w = picture.width();
    int touched = 0;
    for (int x = 0; x < w; ++x)
        touched += qAlpha(picture.pixel(right ? w - 1 - x : x, 0)) > 128 && x < w * 3 / 4 ? 1 : 0;
    QVERIFY2(touched > 0, "the ribbon does not reach the card's top edge");
    // The bottom pixel on the opposite side must be fully transparent. This catches a ribbon
    // painted for the wrong corner and a label with a filled background, either of which would
    // cover the card.
    const QRgb farCorner = picture.pixel(right ? 0 : w - 1, picture.height() - 1);
    QCOMPARE(qAlpha(farCorner), 0);
}

// A missing micro lesson does not disable the button. The click still sends its signal, with false
// as the first argument, so that the receiver can tell the two cases apart. Both record cards are
// tested through their common base class, which declares the signal.
void TestLessonCards::microButtonWithoutMicroLesson()
{
    BookedCourseDetail l = lesson();
    l.has_micro_lesson = false;
    CourseCompleteItem completed;
    completed.setCourseInfo(l);
    CourseMissedItem missed;
    missed.setCourseInfo(l);
    for (CourseRecordCardBase *card :
        {static_cast<CourseRecordCardBase *>(&completed), static_cast<CourseRecordCardBase *>(&missed)}) {
        QSignalSpy clicked(card, &CourseRecordCardBase::signal_clickedMicroClass);
        QTest::mouseClick(child<QPushButton>(card, "btn_micro_class"), Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toBool(), false);
        QCOMPARE(clicked.at(0).at(1).value<BookedCourseDetail>().id, l.id);
    }
}

void TestLessonCards::unitNameElision()
{
    // The longest name that fits 432 px and the shortest that does not.
    QString fits;
    QString over = QStringLiteral("W");
    while (LessonCardFormat::unitNameWidth(over) <= LessonCardFormat::kUnitNameWidth) {
        fits = over;
        // Adds one character at a time, alternating wide and narrow: W, Wi, WiW and so on. When
        // the loop ends, fits is exactly one character shorter than over, so the two names lie on
        // either side of the limit whatever font is in use.
        over += QLatin1Char(over.size() % 2 ? 'i' : 'W');
    }
    // The width is written out as 432 here although the loop uses the constant. A change of the
    // constant alone therefore does not go unnoticed.
    QVERIFY(LessonCardFormat::unitNameWidth(over) > 432);
    QCOMPARE(LessonCardFormat::elidedUnitName(fits), fits);
    const QString elided = LessonCardFormat::elidedUnitName(over);
    QVERIFY(elided != over);
    // The name must end in the single ellipsis character, not in three dots, and the shortened
    // text including that character has to fit the width.
    QVERIFY(elided.endsWith(QChar(0x2026)));
    QVERIFY(LessonCardFormat::unitNameWidth(elided) <= 432);

    BookedCourseDetail l = lesson();
    l.materials.mname = over;
    CourseMissedItem card;
    card.setCourseInfo(l);
    auto *unit = child<QLabel>(&card, "label_complete_class_unit");
    QCOMPARE(unit->text(), elided);
    // The tool tip always holds the full name, so a shortened one can still be read. The last
    // check below shows that it is set even when the label already shows everything.
    QCOMPARE(unit->toolTip(), over);
    l.materials.mname = fits;
    CourseCompleteItem whole;
    whole.setCourseInfo(l);
    QCOMPARE(child<QLabel>(&whole, "label_complete_class_unit")->text(), fits);
    QCOMPARE(child<QLabel>(&whole, "label_complete_class_unit")->toolTip(), fits);
}

void TestLessonCards::coverShown()
{
    // The picture has 60 x 40 pixels so that its shape differs from the label's. To fit 90 x 123
    // it may grow by the smaller of 90/60 = 1.5 and 123/40 = 3.075, which gives the 90 x 60
    // expected at the end.
    QImage image(60, 40, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    m_server->reply(QStringLiteral("/files/cover-701.png"), HttpCannedAnswer::file(png));
    BookedCourseDetail l = lesson();
    l.materials.cover = m_server->url(QStringLiteral("/files/cover-701.png"));
    CourseNotStartedItem upcoming;
    upcoming.setCourseInfo(l);
    CourseCompleteItem completed;
    completed.setCourseInfo(l);
    auto *pic = child<QLabel>(&upcoming, "label_class_pic");
    auto *recordPic = child<QLabel>(&completed, "label_complete_class_pic");
    // The cover is fetched over HTTPS and arrives later through the event loop, so its presence is
    // polled for and not checked once.
    QTRY_VERIFY(!pic->pixmap(Qt::ReturnByValue).isNull());
    QTRY_VERIFY(!recordPic->pixmap(Qt::ReturnByValue).isNull());
    // The sheet is compared as literal text, line breaks and spaces included, and the two card
    // types write it differently. Making them alike in the cards means changing these lines too.
    QCOMPARE(pic->styleSheet(), QStringLiteral("QLabel\n{\n  border-image:url(\"\");\n}"));
    QCOMPARE(recordPic->styleSheet(), QStringLiteral("QLabel\n{\n  border-image:url();\n}"));
    // Scaled into the 90 x 123 label, keeping its shape.
    QCOMPARE(pic->pixmap(Qt::ReturnByValue).size(), QSize(90, 60));
}

// Pins the text of each record. The preview records write room and mid as bare numbers and source
// as a quoted one, while the recording records quote room. A body has no outer braces; it is a run
// of members to be placed inside a larger object.
void TestLessonCards::eventBodies()
{
    const BookedCourseDetail l = lesson();
    QCOMPARE(PreviewChannel::previewEventBody(422, l, 3),
        QStringLiteral(R"("event_id":422,"event_name":"video_preview_class_enter",)"
                       R"("attribute":{"room":50101,"mid":701,"source":"3"})"));
    QCOMPARE(PreviewChannel::previewEventBody(424, l, 1),
        QStringLiteral(R"("event_id":424,"event_name":"h5_preview_class_enter",)"
                       R"("attribute":{"room":50101,"mid":701,"source":"1"})"));
    QCOMPARE(PreviewChannel::previewEventBody(425, l, 2),
        QStringLiteral(R"("event_id":425,"event_name":"h5_preview_class_leave",)"
                       R"("attribute":{"room":50101,"mid":701,"source":"2"})"));
    QCOMPARE(PreviewChannel::recordEventBody(442, l),
        QStringLiteral(R"("event_id":442,"event_name":"look_record_video_enter","attribute":{"room":"50101"})"));
    QCOMPARE(PreviewChannel::recordEventBody(443, l),
        QStringLiteral(R"("event_id":443,"event_name":"look_record_video_leave","attribute":{"room":"50101"})"));

    // Ids that are not plain numbers are quoted, so the line stays JSON.
    BookedCourseDetail odd = l;
    // The quote, comma and brace would end the string or the object early if they were written
    // unescaped. Parsing the line and getting the same id back proves that they were escaped.
    odd.id = QStringLiteral("50\"1,}");
    odd.materials.mid = QStringLiteral("-7");
    for (const QString &body :
        {PreviewChannel::previewEventBody(422, odd, 2), PreviewChannel::recordEventBody(442, odd)}) {
        QJsonParseError error;
        // The braces are added only here, because a body is not a JSON document by itself.
        const QJsonDocument doc = QJsonDocument::fromJson(('{' + body + '}').toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc.object().value(QStringLiteral("attribute")).toObject().value(QStringLiteral("room")).toString(),
            odd.id);
    }
    // JSON would accept -7 as a number, but the rule is stricter: only plain digits go unquoted,
    // so the minus sign is enough to make it a string.
    QVERIFY(PreviewChannel::previewEventBody(422, odd, 2).contains(QStringLiteral(R"("mid":"-7")")));
}

// Each reply is sent as a message of its own, and leaveEvents is how many of them must be
// understood as the end of a viewing. Only the exact bytes count: a trailing line end or a capital
// letter gives no leave event.
void TestLessonCards::previewPayloadAndLeaveEvents_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<int>("leaveEvents");
    QTest::newRow("closed once") << QStringLiteral("https://preview.example.test/h5/701?unit=3")
                                 << QList<QByteArray> {"closed"} << 1;
    QTest::newRow("non-ASCII URL, closed twice")
        << QStringLiteral("https://preview.example.test/h5/动物?名=ä") << QList<QByteArray> {"closed", "closed"} << 2;
    QTest::newRow("a line end is not closed")
        << QStringLiteral("https://preview.example.test/h5/702") << QList<QByteArray> {"closed\n", "Closed"} << 0;
}

// Follows one viewing from end to end: the click asks for a program start, the channel connects
// and sends the URL, the peer answers, and the socket is released when the peer hangs up. The fake
// table reports 0 for the start, and the connection is made all the same.
void TestLessonCards::previewPayloadAndLeaveEvents()
{
    QFETCH(QString, url);
    QFETCH(QList<QByteArray>, replies);
    QFETCH(int, leaveEvents);
    BookedCourseDetail l = lesson();
    l.preview_url = url;
    CourseNotStartedItem card;
    card.setCourseInfo(l);
    QTest::mouseClick(child<QPushButton>(&card, "btnPreview"), Qt::LeftButton);
    QCOMPARE(m_table->started, QStringList {QStringLiteral("/nonexistent/H5/peltoPreview")});
    QVERIFY(m_peer->waitForConnections(1));
    QTcpSocket *peer = m_peer->sockets.at(0);
    const QByteArray expected = url.toUtf8();
    // The count is in UTF-8 bytes, not characters; the two Chinese characters in the second row's
    // path alone take six bytes. An exact match of size and content also shows that the URL is
    // sent bare, without a length or a terminator.
    QTRY_COMPARE(peer->bytesAvailable(), qint64(expected.size()));
    QCOMPARE(peer->readAll(), expected);
    const QString enter = QStringLiteral(R"("event_id":424,"event_name":"h5_preview_class_enter",)"
                                         R"("attribute":{"room":50101,"mid":701,"source":"3"})");
    QCOMPARE(m_logs->eventBodies(), QStringList {enter});
    for (const QByteArray &reply : replies) {
        // TCP keeps no message borders, so two replies written back to back could arrive as one
        // block that equals neither of them. The count taken here lets the loop see that a closed
        // reply has produced its record before the next one is written.
        const int before = m_logs->eventBodies().size();
        peer->write(reply);
        peer->flush();
        // Each message is read on its own before the next goes out.
        QTRY_VERIFY(card.previewConnection() && card.previewConnection()->bytesAvailable() == 0
            && (m_logs->eventBodies().size() > before || reply != "closed"));
        QTest::qWait(0);
    }
    // The spy has to be in place before the peer hangs up, because the socket is destroyed as a
    // result and could not be watched afterwards.
    QSignalSpy gone(card.previewConnection(), &QObject::destroyed);
    peer->disconnectFromHost();
    QVERIFY(gone.wait(2000));
    QVERIFY(!card.previewConnection());
    const QStringList bodies = m_logs->eventBodies();
    // One enter record plus one leave record for each accepted reply, so 3 in the row that closes
    // twice. Hanging up adds no record of its own; the last row ends with the enter record alone.
    QCOMPARE(bodies.size(), 1 + leaveEvents);
    for (int i = 1; i < bodies.size(); ++i) {
        QCOMPARE(bodies.at(i),
            QStringLiteral(R"("event_id":425,"event_name":"h5_preview_class_leave",)"
                           R"("attribute":{"room":50101,"mid":701,"source":"3"})"));
    }
}

void TestLessonCards::playbackAndPreviewAreIndependent()
{
    CourseCompleteItem card;
    card.setCourseInfo(lesson());
    QTest::mouseClick(child<QPushButton>(&card, "btn_preview"), Qt::LeftButton);
    // Waiting for the first connection before the second click fixes the order: the first socket
    // is the preview's and the second the playback's. Everything below relies on these two
    // positions.
    QVERIFY(m_peer->waitForConnections(1));
    QTest::mouseClick(child<QPushButton>(&card, "btnScreenRecord"), Qt::LeftButton);
    QVERIFY(m_peer->waitForConnections(2));
    QTcpSocket *preview = m_peer->sockets.at(0);
    QTcpSocket *playback = m_peer->sockets.at(1);
    QTRY_VERIFY(preview->bytesAvailable() > 0 && playback->bytesAvailable() > 0);
    QCOMPARE(preview->readAll(), lesson().preview_url.toUtf8());
    // The playback address goes out with a further parameter joined by an ampersand, which fits
    // here because the lesson's address already has a query. The preview address is sent
    // unchanged.
    QCOMPARE(playback->readAll(), (lesson().play_back_url + QStringLiteral("&type=windows")).toUtf8());

    playback->write("closed");
    // Two enter records are already there, one for each click, so the playback's leave record is
    // the third and the preview's leave record later the fourth.
    QTRY_COMPARE(m_logs->eventBodies().size(), 3);
    QCOMPARE(m_logs->eventBodies().last(),
        QStringLiteral(R"("event_id":443,"event_name":"look_record_video_leave","attribute":{"room":"50101"})"));
    // The playback's end leaves the preview connection alone.
    QSignalSpy playbackGone(card.playbackConnection(), &QObject::destroyed);
    playback->disconnectFromHost();
    QVERIFY(playbackGone.wait(2000));
    QVERIFY(!card.playbackConnection());
    QVERIFY(card.previewConnection());
    QCOMPARE(card.previewConnection()->state(), QAbstractSocket::ConnectedState);
    preview->write("closed");
    QTRY_COMPARE(m_logs->eventBodies().size(), 4);
    QCOMPARE(m_logs->eventBodies().last(),
        QStringLiteral(R"("event_id":425,"event_name":"h5_preview_class_leave",)"
                       R"("attribute":{"room":50101,"mid":701,"source":"1"})"));
    QCOMPARE(m_logs->eventBodies().at(1),
        QStringLiteral(R"("event_id":442,"event_name":"look_record_video_enter","attribute":{"room":"50101"})"));
}

void TestLessonCards::runningProgramNotStartedAgain()
{
    // The name is built for the current platform, in the form in which the process list would
    // carry it, so that the channel recognises the program.
    m_table->running << platform::executableName(QStringLiteral("peltoPreview"));
    CourseNotStartedItem card;
    card.setCourseInfo(lesson());
    QTest::mouseClick(child<QPushButton>(&card, "btnPreview"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(&card, "btnPreview"), Qt::LeftButton);
    QVERIFY(m_peer->waitForConnections(2));
    QVERIFY(m_table->started.isEmpty());
    // The card's reference follows the newest connection; the older one releases itself alone.
    QPointer<QTcpSocket> newest = card.previewConnection();
    QVERIFY(newest);
    QTRY_VERIFY(newest->state() == QAbstractSocket::ConnectedState);
    m_peer->sockets.at(0)->disconnectFromHost();
    QTRY_VERIFY(
        !m_peer->sockets.at(0)->isOpen() || m_peer->sockets.at(0)->state() == QAbstractSocket::UnconnectedState);
    // Carries out deletions that are still queued by deleteLater. The older socket's release has
    // then had its chance to clear or change the card's reference before it is compared below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(card.previewConnection(), newest.data());
}

// Without an address the card neither starts the program nor connects, but asks for the old
// preview by a signal with the lesson id, the material id and the place of the click. That place
// is 3 for the upcoming card and 1 for the completed one, the same numbers that appear as source
// in the records, and the event id is 422 instead of 424.
void TestLessonCards::emptyPreviewUrlAsksForOldPreview()
{
    BookedCourseDetail l = lesson();
    l.preview_url.clear();
    CourseNotStartedItem upcoming;
    upcoming.setCourseInfo(l);
    CourseCompleteItem completed;
    completed.setCourseInfo(l);
    QSignalSpy oldPreview(SignalQueueMgr::instance(), &SignalQueueMgr::signal_oldPreviewClicked);
    QTest::mouseClick(child<QPushButton>(&upcoming, "btnPreview"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(&completed, "btn_preview"), Qt::LeftButton);
    QCOMPARE(oldPreview.count(), 2);
    QCOMPARE(oldPreview.at(0), (QVariantList {l.id, l.materials.mid, 3}));
    QCOMPARE(oldPreview.at(1), (QVariantList {l.id, l.materials.mid, 1}));
    QCOMPARE(m_logs->eventBodies(),
        (QStringList {QStringLiteral(R"("event_id":422,"event_name":"video_preview_class_enter",)"
                                     R"("attribute":{"room":50101,"mid":701,"source":"3"})"),
            QStringLiteral(R"("event_id":422,"event_name":"video_preview_class_enter",)"
                           R"("attribute":{"room":50101,"mid":701,"source":"1"})")}));
    QVERIFY(m_table->started.isEmpty());
    QVERIFY(!upcoming.previewConnection());
    // Listens for another 50 ms, so that a connection made a little late would still be noticed.
    QVERIFY(!m_peer->waitForNewConnection(50));
}

void TestLessonCards::refusedConnectionIsReleased()
{
    m_table->running << platform::executableName(QStringLiteral("peltoPreview"));
    m_peer.reset(); // nothing listens on the port any more
    CourseMissedItem card;
    BookedCourseDetail l = lesson();
    // A preview already marked as done keeps the make-up report out of this test, so the only
    // record to expect is the enter event.
    l.preview_status = QStringLiteral("1");
    card.setCourseInfo(l);
    QTest::mouseClick(child<QPushButton>(&card, "btn_preview"), Qt::LeftButton);
    // The connection object exists right after the click, before the refusal is known. The test
    // then waits for it to delete itself and for the card's reference to become empty.
    QPointer<QTcpSocket> socket = card.previewConnection();
    QVERIFY(socket);
    QTRY_VERIFY(!socket);
    QVERIFY(!card.previewConnection());
    // The enter event went out before the outcome was known.
    QCOMPARE(m_logs->eventBodies().size(), 1);
}

// Proves that refused tries are repeated when the card itself has started the program. The
// listener is closed first so that the opening tries must fail, and is opened again on the same
// port while the channel is still trying.
void TestLessonCards::startedProgramIsWaitedFor()
{
    // The program is started by this click and listens only a moment later.
    const quint16 port = m_peer->serverPort();
    m_peer.reset();
    CourseNotStartedItem card;
    card.setCourseInfo(lesson());
    QTest::mouseClick(child<QPushButton>(&card, "btnPreview"), Qt::LeftButton);
    QCOMPARE(m_table->started, QStringList {QStringLiteral("/nonexistent/H5/peltoPreview")});
    QPointer<QTcpSocket> socket = card.previewConnection();
    QVERIFY(socket);
    // Waits until at least one retry has been used up. Opening the listener earlier could let the
    // first try succeed, and the test would then prove nothing about waiting.
    QTRY_VERIFY(socket->property("peltoRetriesLeft").toInt() < PreviewChannel::startRetries());
    PreviewPeer late(port);
    QVERIFY(late.isListening());
    // The retry comes from the client's event loop, which the waiting must keep running.
    QTRY_VERIFY(late.hasPendingConnections());
    QTcpSocket *accepted = late.nextPendingConnection();
    const QByteArray payload = lesson().preview_url.toUtf8();
    QTRY_COMPARE(accepted->bytesAvailable(), qint64(payload.size()));
    QCOMPARE(accepted->readAll(), payload);
    // The retries reuse one socket object, so the reference that the card received at the click
    // stays valid throughout.
    QCOMPARE(card.previewConnection(), socket.data());
}

// The socket must not belong to the card: a list may be rebuilt while a viewing is still open.
// After the card is gone the connection stays up until the peer hangs up, then deletes itself, and
// the late closed message must not reach the dead card.
void TestLessonCards::connectionOutlivesItsCard()
{
    auto card = std::make_unique<CourseNotStartedItem>();
    card->setCourseInfo(lesson());
    QTest::mouseClick(child<QPushButton>(card.get(), "btnPreview"), Qt::LeftButton);
    QPointer<QTcpSocket> socket = card->previewConnection();
    QVERIFY(m_peer->waitForConnections(1));
    QTRY_VERIFY(socket && socket->state() == QAbstractSocket::ConnectedState);
    card.reset();
    QVERIFY(socket);
    m_peer->sockets.at(0)->write("closed");
    m_peer->sockets.at(0)->disconnectFromHost();
    QTRY_VERIFY(!socket);
    // The card that would have written the leave event is gone.
    QCOMPARE(m_logs->eventBodies().size(), 1);
}

void TestLessonCards::makeUpReport()
{
    // The route captures this variable by reference, so assigning 200 further down changes the
    // next answer without installing a new route. The data part says true in both answers, which
    // shows that the card goes by errorCode.
    int answerCode = 500;
    m_server->route(kMakeUpPath, [&answerCode](const HttpRecordedRequest &) {
        return HttpCannedAnswer::json(
            QStringLiteral(R"({"errorCode":%1,"errorMsg":"busy","data":{"status":true}})").arg(answerCode).toUtf8());
    });
    BookedCourseDetail l = lesson(QStringLiteral("50107"));
    l.preview_url.clear(); // the old preview: no connection to wait for
    CourseMissedItem card;
    card.setCourseInfo(l);
    auto *preview = child<QPushButton>(&card, "btn_preview");

    QTest::mouseClick(preview, Qt::LeftButton);
    QVERIFY(m_server->waitForRequests(1));
    QCOMPARE(m_server->lastRequest().formValue(QStringLiteral("type")), QStringLiteral("2"));
    QCOMPARE(m_server->lastRequest().formValue(QStringLiteral("class_id")), QStringLiteral("50107"));
    // Waiting for the failure record makes sure that the first answer has been dealt with before
    // the second press. Otherwise that press could fall into the time when the first report is
    // still under way.
    QTRY_COMPARE(m_logs->actions(QStringLiteral("saveMakeupEvent_failure")).size(), 1);
    QVERIFY(m_logs->actions(QStringLiteral("saveMakeupEvent_failure")).at(0).endsWith(QStringLiteral("{code500:}")));
    QCOMPARE(card.courseInfo().preview_status, QStringLiteral("0"));

    // After a failure the next press reports again; after a success no more.
    answerCode = 200;
    QTest::mouseClick(preview, Qt::LeftButton);
    QVERIFY(m_server->waitForRequests(2));
    // The card marks the preview as done in its own copy of the lesson once the report has
    // succeeded. This is what stops the reports of the two presses that follow.
    QTRY_COMPARE(card.courseInfo().preview_status, QStringLiteral("1"));
    QTest::mouseClick(preview, Qt::LeftButton);
    QTest::mouseClick(preview, Qt::LeftButton);
    // Here the wait is meant to run out: 200 ms in which a third request would have shown up. The
    // total on the path is then compared as well, and must be one failed and one successful
    // report.
    QVERIFY(!m_server->waitForRequests(3, 200));
    QCOMPARE(m_server->requests(kMakeUpPath).size(), 2);
    // Every press still falls back to the old preview (the net layer logs its own http_error too).
    QCOMPARE(m_logs->eventBodies().filter(QStringLiteral(R"("event_id":422,)")).size(), 4);
}

void TestLessonCards::headerStates_data()
{
    QTest::addColumn<bool>("day");
    QTest::newRow("day") << true;
    QTest::newRow("night") << false;
}

void TestLessonCards::headerStates()
{
    QFETCH(bool, day);
    qApp->setStyleSheet(StyleSheetHelper::readSheet(QStringLiteral(":/qss/main.qss")));
    const auto plainSheet = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    // The singleton is set to the opposite theme before the header is built, so the colours
    // checked below can only come from the switch signal and not from construction.
    GlobalAppMgr::instance()->setDayTime(!day);
    CourseCompleteHeader header;
    // isVisible() is true only when all parents are shown as well, so the header has to be shown
    // for the underline checks to mean anything.
    header.show();
    // The theme switch arrives after construction.
    SignalQueueMgr::instance()->signal_SwitchDayAndNight(day);
    auto *select1 = child<QLabel>(&header, "labSelect1");
    auto *select2 = child<QLabel>(&header, "labSelect2");
    auto *makeUp = child<QLabel>(&header, "labMakeUpLesson");
    const QColor colour(day ? QStringLiteral("#070707") : QStringLiteral("#FFE149"));
    QCOMPARE(child<QLabel>(&header, "labelCompleted")->palette().color(QPalette::WindowText), colour);
    QCOMPARE(makeUp->palette().color(QPalette::WindowText), colour);
    QCOMPARE(select1->grab().toImage().pixelColor(2, 2), QColor(255, 221, 47));
    QVERIFY(select1->isVisible() && !select2->isVisible());
    // States 0 and 1 select a tab and move the underline, while 2 and 3 only disable and enable
    // the make-up tab. An unknown number such as 9 must leave both the selection and the enabled
    // state as they were.
    header.setState(1);
    QVERIFY(!select1->isVisible() && select2->isVisible());
    header.setState(2);
    QVERIFY(!makeUp->isEnabled());
    // A disabled label takes its colour from another palette group, so the grey has to be read
    // from the Disabled group. After state 3 the normal group applies again, with the theme's
    // colour.
    QCOMPARE(makeUp->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(QStringLiteral("#868686")));
    header.setState(3);
    QVERIFY(makeUp->isEnabled());
    QCOMPARE(makeUp->palette().color(QPalette::WindowText), colour);
    header.setState(0);
    QVERIFY(select1->isVisible() && !select2->isVisible());
    header.setState(9);
    QVERIFY(select1->isVisible() && !select2->isVisible() && makeUp->isEnabled());
}

void TestLessonCards::headerTabPresses()
{
    CourseCompleteHeader header;
    QSignalSpy clicked(&header, &CourseCompleteHeader::signal_CourseHeaderClicked);
    auto *first = child<QLabel>(&header, "labelCompleted");
    auto *makeUp = child<QLabel>(&header, "labMakeUpLesson");
    press(first, QEvent::MouseButtonPress, Qt::LeftButton);
    press(makeUp, QEvent::MouseButtonPress, Qt::LeftButton);
    press(makeUp, QEvent::MouseButtonPress, Qt::RightButton);
    // Three presses but two signals, since the right button is ignored. The argument is the tab's
    // index, 0 for the first and 1 for the make-up tab.
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(clicked.at(0).at(0).toInt(), 0);
    QCOMPARE(clicked.at(1).at(0).toInt(), 1);
    header.setState(2);
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The filter is called directly to see its return value: false lets the event pass on without
    // a signal, true means that it was taken. The cast goes through QObject, where eventFilter is
    // public, and the virtual call still reaches the header's own filter.
    QVERIFY(!static_cast<QObject &>(header).eventFilter(makeUp, &event));
    QMouseEvent onFirst(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(static_cast<QObject &>(header).eventFilter(first, &onFirst));
    QCOMPARE(clicked.count(), 3);
    QCOMPARE(clicked.at(2).at(0).toInt(), 0);
}

// Two things decide the make-up underline: whether the tab is shown and whether it is selected.
// Selecting it while hidden must be remembered and take effect when it is shown again, while
// showing it without selection must bring back the label alone.
void TestLessonCards::headerMakeUpHidden()
{
    CourseCompleteHeader header;
    header.show();
    auto *select2 = child<QLabel>(&header, "labSelect2");
    header.setMakeUpVisible(false);
    header.setState(1);
    QVERIFY(!select2->isVisible());
    QVERIFY(!child<QFrame>(&header, "frameMakeUpNotice")->isVisible());
    header.setMakeUpVisible(true);
    QVERIFY(select2->isVisible());
    // Shown again while the first tab is selected, the make-up tab is not underlined.
    header.setState(0);
    header.setMakeUpVisible(false);
    header.setMakeUpVisible(true);
    QVERIFY(!select2->isVisible());
    QVERIFY(child<QLabel>(&header, "labMakeUpLesson")->isVisible());
}

void TestLessonCards::notStartedHeaderColours()
{
    qApp->setStyleSheet(StyleSheetHelper::readSheet(QStringLiteral(":/qss/main.qss")));
    const auto plainSheet = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    // Set before construction, unlike in headerStates, because this test also checks that a new
    // header picks up the current theme by itself. The switch signal is tried only after that.
    GlobalAppMgr::instance()->setDayTime(false);
    CourseNotStartedHeader header;
    auto *label = child<QLabel>(&header, "labelUpcoming");
    QCOMPARE(label->text(), QStringLiteral("待上课"));
    // The header is never shown, and a style sheet is applied to a widget only when it is
    // polished. Without this call the palette and font would still hold their defaults.
    label->ensurePolished();
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(QStringLiteral("#FFE149")));
    QCOMPARE(label->font().pixelSize(), 36);
    SignalQueueMgr::instance()->signal_SwitchDayAndNight(true);
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(QStringLiteral("#070707")));
}

void TestLessonCards::loadFailAsksForReload()
{
    CourseLoadFail page;
    QSignalSpy reload(&page, &CourseLoadFail::signal_updateSchedule);
    // Three single events and two expected signals: a release counts with either button, also when
    // it lands on the text label inside the page, while a press alone does nothing.
    press(&page, QEvent::MouseButtonRelease, Qt::RightButton);
    press(child<QLabel>(&page, "labelFailText"), QEvent::MouseButtonRelease, Qt::LeftButton);
    press(&page, QEvent::MouseButtonPress, Qt::LeftButton);
    QCOMPARE(reload.count(), 2);
    QCOMPARE(child<QLabel>(&page, "labelFailText")->text(), QStringLiteral("加载失败,点击屏幕重新加载"));

    // Painted through the program's sheet: the page's tint behind the picture and the text.
    qApp->setStyleSheet(StyleSheetHelper::readSheet(QStringLiteral(":/qss/main.qss")));
    const auto plainSheet = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    const QImage picture = page.grab().toImage();
    // A point near the corner shows the bare tint. The second point, further in, must differ from
    // it, which proves that something is painted over the tint there.
    QCOMPARE(picture.pixelColor(5, 5), QColor(211, 228, 229));
    QVERIFY(picture.pixelColor(470, 295) != QColor(211, 228, 229));
}

void TestLessonCards::emptyListNotice()
{
    WidgetNoCourseToBegin notice;
    notice.setText(QStringLiteral("暂无课程"));
    auto *label = child<QLabel>(&notice, "label_schedule_copywrite");
    QCOMPARE(label->text(), QStringLiteral("暂无课程"));

    // Painted through the program's sheet: a light rounded plate across the row.
    qApp->setStyleSheet(StyleSheetHelper::readSheet(QStringLiteral(":/qss/main.qss")));
    const auto plainSheet = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    const QImage picture = notice.grab().toImage();
    // The sample is taken 40 pixels in from the label's left edge at half its height, to hit the
    // plate itself and not its rounded corners.
    QCOMPARE(picture.pixelColor(label->x() + 40, label->y() + label->height() / 2), QColor(253, 253, 253));
}

void TestLessonCards::standInShowsUrlAndAnswersClosed()
{
    PreviewStandIn standIn;
    QVERIFY(standIn.listen(0));
    QPointer<PreviewViewer> viewer;
    connect(&standIn, &PreviewStandIn::signal_viewerOpened, this, [&viewer](PreviewViewer *v) { viewer = v; });
    QTcpSocket client;
    client.connectToHost(QHostAddress(QHostAddress::LocalHost), standIn.port());
    QVERIFY(client.waitForConnected(2000));
    const QString url = QStringLiteral("https://preview.example.test/h5/动物&type=windows");
    client.write(url.toUtf8());
    QTRY_VERIFY(viewer);
    QTRY_COMPARE(viewer->url(), url);
    QVERIFY(viewer->isVisible());
    viewer->close();
    // Six bytes are exactly the length of the word closed, so a line end or any other addition
    // would fail here. The channel accepts nothing but this exact text as the end of a viewing.
    QTRY_COMPARE(client.bytesAvailable(), qint64(6));
    QCOMPARE(client.readAll(), QByteArray("closed"));
    QTRY_VERIFY(!viewer);
    // It keeps listening for the next viewing.
    QTcpSocket again;
    again.connectToHost(QHostAddress(QHostAddress::LocalHost), standIn.port());
    QVERIFY(again.waitForConnected(2000));
}

PELTO_QTEST_MAIN(TestLessonCards)
#include "tst_lessoncards.moc"
