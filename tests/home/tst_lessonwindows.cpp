// The lesson windows of the home page card and of the course page against a local HTTPS server, with pinned
// clocks: the micro class road on both pages (request, loading pane, cover, window, failures, the
// watched-time report), the old and interactive previews with their recorded steps, the cancel link, the
// home testing page, the window maps and the event records.
#include "core/SignalQueueMgr.h"
#include "home/CoursePageLessonWindows.h"
#include "home/MicroClassOpener.h"
#include "home/StudentMinorPage.h"
#include "home/StudentPreview.h"
#include "media/MicroClassWidget.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/LoadingWidget.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/WebWindowHooks.h"
#include "widgets/promptMessageWidget.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QtTest>

#include <memory>

using pelto::test::ActionEventLogFiles;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

// Each path does two jobs: a test registers its canned answer under it, and later reads the
// recorded requests back by the same key to count them and check their parameters.
const QString kHomePath = QStringLiteral("/PTV1/PcStudents/getHomePageData");
const QString kCancelPath = QStringLiteral("/PTV1/PcClass/cancel");
const QString kSavePath = QStringLiteral("/PTV1/PcStudents/saveLessonEvents");
const QString kMicroPath = QStringLiteral("/PTV1/PcStudents/getMicroLesson");
const QString kOldPreviewPath = QStringLiteral("/PTV1/PcStudents/getOldVersionPreviewMaterials");
// The clock is pinned here before each test and moves only through advance(), so a watched time is
// exact to the millisecond and needs no real waiting.
const QDateTime kNow(QDate(2026, 12, 14), QTime(12, 0));

// Wraps data in the errorCode, errorMsg and data envelope that the canned answers share. The code
// defaults to 200 for success; failure answers pass another code with a message, mostly with null
// data.
QByteArray answer(const QJsonValue &data, int code = 200, const QString &message = QString())
{
    return QJsonDocument(QJsonObject {{QStringLiteral("errorCode"), code}, {QStringLiteral("errorMsg"), message},
                             {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

// Encodes a small picture in memory, so the cover request gets real PNG bytes that decode and no
// picture file is needed on disk.
QByteArray pngBytes()
{
    QImage image(30, 40, QImage::Format_ARGB32);
    // A QImage made from a size has uninitialised pixels, so it is filled before it is encoded.
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The mid is written into the answer so that a test can tell which answer ended up in which
// window. With this data minorOldPreview() expects exactly two tabs, the course overview and the
// audio content.
QByteArray previewAnswer(const QString &mid)
{
    return answer(QJsonObject {{QStringLiteral("preview_goal"),
                                   QJsonObject {{QStringLiteral("mid"), mid},
                                       {QStringLiteral("vocabulary"), QJsonArray {QStringLiteral("cat")}}}},
        {QStringLiteral("voices"), QJsonArray {QJsonObject {{QStringLiteral("voice"), QStringLiteral("cat.mp3")}}}}});
}

// A lesson with every entry available: micro class, old preview, interactive preview and a cancel
// link that asks first. Tests change only the field they are about. The mid goes into the
// materials and also ends the preview address, so 701 gives an address ending in 701.
BookedCourseDetail lesson(const QString &id = QStringLiteral("50190"), const QString &mid = QStringLiteral("701"))
{
    BookedCourseDetail l;
    l.id = id;
    // Seconds since the epoch, as text. The start lies one day after the pinned now, so the lesson
    // is still to come.
    l.begin_time = QString::number(kNow.addDays(1).toSecsSinceEpoch());
    l.free_try = QStringLiteral("0");
    l.preview_url = QStringLiteral("https://h5.pelto.example/preview/") + mid;
    l.can_enter_class = true;
    l.can_cancel_class = 1;
    l.has_old_preview_sys = true;
    l.has_micro_lesson = true;
    l.materials.mid = mid;
    l.materials.cname = QStringLiteral("动物");
    l.materials.mname = QStringLiteral("Unit 1: Animals");
    return l;
}

// A web window as the openers make one: top level, deleted on close, reporting its close.
class FakeWebWindow : public QWidget
{
public:
    std::function<void()> onClose;

protected:
    // Reports before the base class handles the event, and inside close() itself, so a test can
    // check right after close() that the page has let go of the window. hide() and a plain delete
    // do not come through here.
    void closeEvent(QCloseEvent *event) override
    {
        if (onClose)
            onClose();
        QWidget::closeEvent(event);
    }
};

// One call of the page opener. The window deletes itself once closed, so it is held by a QPointer,
// which turns null instead of dangling.
struct Opened
{
    QString classId;
    QString title;
    QString url;
    QPointer<QWidget> window;
};

// A missing widget fails the test, but QVERIFY returns only from this helper: the calling test
// runs on after it.
void click(QWidget *target)
{
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

// Collects the text of the prompts below each top-level widget. findChildren() looks only at
// descendants, so a prompt that is itself a top-level window needs the second check.
QStringList shownPrompts()
{
    QStringList prompts;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (auto *p : top->findChildren<promptMessageWidget *>())
            prompts << p->displayedText();
        if (auto *p = qobject_cast<promptMessageWidget *>(top))
            prompts << p->displayedText();
    }
    return prompts;
}

// The logged bodies are a list of members without outer braces, so these are added before parsing.
// A body that is not valid JSON gives an empty object, and the comparisons that follow then fail
// instead of crashing.
QJsonObject parsedEvent(const QString &body)
{
    return QJsonDocument::fromJson(("{" + body + "}").toUtf8()).object();
}

} // namespace

// Qt Test runs initTestCase() once, and init() and cleanup() around each test function and each of
// its data rows. A slot ending in _data fills the rows for the slot of the same name. Each row
// therefore starts with its own server, log files and pinned clock.
class TestLessonWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void microClass_data();
    void microClass();
    void microClassPaneCoversThePage();
    void noMicroClass();
    void watchedTime_data();
    void watchedTime();
    void eachWindowKeepsItsStopwatch();
    void microWindowMap();

    void minorOldPreview();
    void minorClosesTheReportingPreview();
    void h5Preview_data();
    void h5Preview();
    void minorCancel_data();
    void minorCancel();

    void courseOldPreviewMap();
    void courseOldPreviewFailure();
    void homeTesting();
    void eventRecords_data();
    void eventRecords();

private:
    // The values travel through the int "page" column of the data tables and are cast back in the
    // test, so one test body covers both pages.
    enum Page : int
    {
        Minor = 0,
        Course = 1
    };
    // Makes the page of the kind with the lesson on it; the course page shows the completed tab.
    void makePage(Page page, const BookedCourseDetail &shown);
    void clickMicroClass(Page page, const BookedCourseDetail &l);
    MicroClassOpener *opener(Page page) const;
    QString posterUrl();
    QStringList events(int id) const;
    QStringList boxes() const;

    std::unique_ptr<ActionEventLogFiles> m_logs;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<StudentMinorPage> m_minor;
    // A bare widget standing in for the course page. It serves as the page the lesson windows
    // belong to, and resetting it takes the windows still open with it.
    std::unique_ptr<QWidget> m_coursePage;
    // Valid only while m_coursePage lives. makePage() sets it for the course page, and cleanup()
    // clears it right after that widget is gone.
    CoursePageLessonWindows *m_course = nullptr;
    // The course page reads this through a callback, so a test can change it after makePage() and
    // before the click.
    int m_tab = 1;
    QList<Opened> m_opened;
    // Texts given to the home page card's dialog handler, in order; the flag is true for a
    // question and false for a plain message. Boxes that come through MessageBoxGate are kept
    // apart in m_boxes.
    QList<QPair<QString, bool>> m_dialogs;
    QList<MessageBoxGate::Request> m_boxes;
    // What the dialog handler answers: true confirms the cancel question, false declines it.
    bool m_confirm = true;
    // Not reset in init(): the number has to keep rising over the whole run so that no picture
    // address comes up twice.
    int m_posters = 0;
};

void TestLessonWindows::initTestCase()
{
    // Without this, requests to the local server would fail on its test certificate before
    // reaching any canned answer.
    pelto::test::trustTestCa();
    // The three handlers are set once and stay for the whole run. They capture this fixture and
    // write into lists that init() empties, so each test sees only its own entries. Answering at
    // once also keeps a modal dialog from stopping the test.
    StudentMinorPage::setDialogHandler([this](const QString &text, bool question) {
        m_dialogs << qMakePair(text, question);
        return m_confirm;
    });
    MessageBoxGate::setHandler([this](const MessageBoxGate::Request &request) {
        m_boxes << request;
        return QMessageBox::Ok;
    });
    // Takes the place of the real web window. Each opening is recorded and the fake window
    // returned, so a test can compare its pointer with the one the page holds.
    WebWindowHooks::setPageOpener([this](const QString &classId, const QString &title, const QString &url,
                                      const WebWindowHooks::PageClosed &onClosed) -> QWidget * {
        auto *window = new FakeWebWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Class id and callback are captured by value, because the window is closed long after
        // this opener has returned.
        window->onClose = [onClosed, classId] { onClosed(classId); };
        window->setWindowTitle(title);
        window->show();
        m_opened << Opened {classId, title, url, window};
        return window;
    });
}

// The order matters: the server must exist before its address can go into the configuration, and
// HttpMgr is initialised only after the configuration points at this test's server.
void TestLessonWindows::init()
{
    m_logs = std::make_unique<ActionEventLogFiles>();
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    // The page's own home page request never ends, so the lesson a test puts on it stays.
    m_server->reply(kHomePath, HttpCannedAnswer::hang());
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("student"));
    HttpMgr::instance()->init();
    m_opened.clear();
    m_dialogs.clear();
    m_boxes.clear();
    // minorCancel() changes the confirmation and eventRecords() the tab, so both go back to their
    // defaults here.
    m_confirm = true;
    m_tab = 1;
    TestServices::clock().set(kNow);
}

// Takes things down from the outside in: windows, pages, stray prompts, then connections, HttpMgr
// and the server. The clock goes back to system time last.
void TestLessonWindows::cleanup()
{
    // A window already deleted is null here, and deleting null does nothing. One that was closed
    // but still awaits its deferred deletion may also be deleted directly, as Qt then drops the
    // pending event.
    for (const Opened &o : qAsConst(m_opened))
        delete o.window.data();
    m_minor.reset();
    m_coursePage.reset();
    m_course = nullptr;
    // A prompt left over from this test would be counted by shownPrompts() in the next one.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<promptMessageWidget *>(top))
            delete top;
    }
    // Some requests are still open at this point, the home page request among them, since its
    // answer hangs. Their connections are closed before HttpMgr and the server go.
    m_server->closeConnections();
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
    m_logs.reset();
    TestServices::clock().followSystem();
}

// Calling it again for the same kind replaces the earlier page; calling it for the other kind
// leaves the first page alive, as eventRecords() relies on. Only the home card is given the lesson
// here, because the course page's slots get theirs as arguments with each call.
void TestLessonWindows::makePage(Page page, const BookedCourseDetail &shown)
{
    if (page == Minor) {
        m_minor = std::make_unique<StudentMinorPage>();
        m_minor->resize(1000, 600);
        m_minor->show();
        m_minor->showCourseDetail(shown);
        m_minor->setPageMode(1);
        return;
    }
    m_coursePage = std::make_unique<QWidget>();
    m_coursePage->resize(900, 560);
    m_coursePage->show();
    // The tab is handed over as a callback and not as a value, so the number is looked up when it
    // is needed.
    m_course = new CoursePageLessonWindows(m_coursePage.get(), [this] { return m_tab; });
}

// The home card gets a real mouse click and uses the lesson it already shows. The course page's
// slot is called directly; its first argument says that the lesson has a micro class, and
// noMicroClass() covers false.
void TestLessonWindows::clickMicroClass(Page page, const BookedCourseDetail &l)
{
    if (page == Minor)
        click(m_minor->findChild<QWidget *>(QStringLiteral("frmMicroClass")));
    else
        m_course->slot_clickedMicroClass(true, l);
}

// Both pages run the same kind of opener, which lets the micro class tests make the same checks on
// either. makePage() must have run for that page first.
MicroClassOpener *TestLessonWindows::opener(Page page) const
{
    return page == Minor ? m_minor->microClass() : m_course->microClass();
}

// Also registers the picture on the server, so it has to be called before the page asks for the
// cover. The first call gives poster-1.png, the next poster-2.png.
QString TestLessonWindows::posterUrl()
{
    // Pictures are kept by address: every test gets a fresh one.
    const QString path = QStringLiteral("/covers/poster-%1.png").arg(++m_posters);
    m_server->reply(path, HttpCannedAnswer(200, pngBytes()));
    return m_server->url(path);
}

QStringList TestLessonWindows::events(int id) const
{
    // A plain text match on the logged body, in logged order. The comma after the number keeps a
    // shorter id from matching a longer one: looking for 42 does not find 420.
    return m_logs->eventBodies().filter(QStringLiteral("\"event_id\":%1,").arg(id));
}

QStringList TestLessonWindows::boxes() const
{
    QStringList texts;
    for (const MessageBoxGate::Request &r : m_boxes)
        texts << r.text;
    return texts;
}

// ---- micro class ----

void TestLessonWindows::microClass_data()
{
    // Five outcomes for each of the two pages, ten rows. The columns separate the three ways a
    // failure can show: a message box, a prompt on the page, and a line in the log.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("reply"); // "video", "video, cover fails", "empty", "410", "500"
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QStringList>("box");
    QTest::addColumn<QStringList>("prompt");
    QTest::addColumn<QString>("errorLine");
    const QStringList none;
    const QString failed = MicroClassOpener::kEnterFailedText;
    for (int page : {int(Minor), int(Course)}) {
        const char *name = page == Minor ? "home card" : "course page";
        QTest::addRow("%s: opens with its cover", name) << page << "video" << true << none << none << "";
        // A failed cover ends the road without a window and without a word to the user: no box, no
        // prompt, no error line. An empty video list is expected to end the same way.
        QTest::addRow("%s: cover fails", name) << page << "video, cover fails" << false << none << none << "";
        QTest::addRow("%s: no video", name) << page << "empty" << false << none << none << "";
        // Code 410 is the one failure whose server text reaches the user, as a prompt and not as a
        // box. The same text goes into the log line.
        QTest::addRow("%s: 410 shows the server's text", name)
            << page << "410" << false << none << QStringList {QStringLiteral("本节微课堂暂未开放")}
            << "{classid:50190,code:410,errMsg:本节微课堂暂未开放}";
        // With other codes the user sees the fixed text in a box, while the server's own message,
        // here "boom", appears only in the log line.
        QTest::addRow("%s: other code", name)
            << page << "500" << false << QStringList {failed} << none << "{classid:50190,code:500,errMsg:boom}";
    }
}

// One body for all ten rows: it prepares the answer the row names, clicks, waits for the flow to
// end, compares what was shown and logged, and then clicks again to prove that the entry still
// works.
void TestLessonWindows::microClass()
{
    QFETCH(int, page);
    QFETCH(QString, reply);
    QFETCH(bool, opens);
    QFETCH(QStringList, box);
    QFETCH(QStringList, prompt);
    QFETCH(QString, errorLine);
    const Page p = Page(page);
    // Three cases: a picture that exists, one that answers 404, and no poster at all. An empty
    // poster later turns into an empty video list, which makes the "empty" row.
    const QString poster = reply.startsWith(QLatin1String("video"))
        ? (reply.contains(QLatin1String("fails")) ? m_server->url(QStringLiteral("/covers/missing.png")) : posterUrl())
        : QString();
    QByteArray body;
    if (reply == QLatin1String("410"))
        body = answer(QJsonValue::Null, 410, QStringLiteral("本节微课堂暂未开放"));
    else if (reply == QLatin1String("500"))
        body = answer(QJsonValue::Null, 500, QStringLiteral("boom"));
    else
        body = answer(QJsonObject {{QStringLiteral("title"), QStringLiteral("Unit 1: Animals")},
            {QStringLiteral("description"), QStringLiteral("Watch again.")},
            {QStringLiteral("video_list"),
                poster.isEmpty() ? QJsonArray() : QJsonArray {QJsonObject {{QStringLiteral("poster"), poster}}}}});
    m_server->reply(kMicroPath, HttpCannedAnswer::json(body));
    // Registered in every row but asked for only where the cover is meant to fail.
    m_server->reply(QStringLiteral("/covers/missing.png"), HttpCannedAnswer(404, QByteArray("gone")));
    const BookedCourseDetail l = lesson();
    makePage(p, l);
    MicroClassOpener *flow = opener(p);

    clickMicroClass(p, l);
    // The opener must be busy as soon as the click returns. This is what turns away the second
    // click before any answer has come.
    QVERIFY(!flow->isIdle());
    // A second click while the request runs is not taken.
    clickMicroClass(p, l);
    // Waits for both signs of the end, since the cover is fetched after the first answer and the
    // checks below need the final state of the whole road.
    QTRY_VERIFY_WITH_TIMEOUT(flow->isIdle() && !flow->loadingPane(), 10000);
    const QList<HttpRecordedRequest> asked = m_server->requests(kMicroPath);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().queryValue(QStringLiteral("mid")), QStringLiteral("701"));
    QCOMPARE(asked.first().queryValue(QStringLiteral("source")), QStringLiteral("12"));

    MicroClassWidget *window = flow->window(l.id);
    // Where a window is expected it must exist, and in every other row there must be none, so a
    // failed cover may not leave a half-made window in the map.
    QCOMPARE(window != nullptr, opens);
    if (opens) {
        QVERIFY(window->isVisible());
        QVERIFY(window->hasCover());
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(window->courseDetail().id, l.id);
        QCOMPARE(window->microClassInfo().description, QStringLiteral("Watch again."));
    }
    QCOMPARE(boxes(), box);
    QCOMPARE(shownPrompts(), prompt);
    const QStringList errors = m_logs->actions(QStringLiteral("get_MicroClassInfo_failure"));
    QCOMPARE(errors, errorLine.isEmpty() ? QStringList() : QStringList {QStringLiteral("error|") + errorLine});

    // Every end leaves the entry open to the next click: it asks again, or raises the open window.
    if (window)
        window->hide();
    // The window was hidden just before, so being visible again proves that this click raised it.
    // The request count staying at 1 shows that nothing was asked anew. In the failing rows window
    // is null and the count must rise to 2.
    clickMicroClass(p, l);
    if (opens) {
        QVERIFY(window->isVisible());
        QCOMPARE(m_server->requests(kMicroPath).size(), 1);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kMicroPath).size(), 2, 10000);
        // Lets the second round finish, so that no request is still running when cleanup() starts.
        QTRY_VERIFY_WITH_TIMEOUT(flow->isIdle() && !flow->loadingPane(), 10000);
    }
}

// The micro class answer hangs, so the loading pane stays up long enough to be examined.
void TestLessonWindows::microClassPaneCoversThePage()
{
    m_server->reply(kMicroPath, HttpCannedAnswer::hang());
    for (Page p : {Minor, Course}) {
        makePage(p, lesson());
        clickMicroClass(p, lesson());
        QTRY_VERIFY_WITH_TIMEOUT(opener(p)->loadingPane(), 10000);
        LoadingWidget *pane = opener(p)->loadingPane();
        QWidget *page = p == Minor ? static_cast<QWidget *>(m_minor.get()) : m_coursePage.get();
        QCOMPARE(pane->parentWidget(), page);
        // The two pages are made in different sizes, 1000 by 600 and 900 by 560, so a pane with a
        // fixed size could not match both.
        QCOMPARE(pane->size(), page->size());
        QCOMPARE(pane->state(), int(LoadingWidget::Loading));
    }
}

// With the flag false the click must end at the message box. An idle opener, no reply holder below
// the page and no 420 record together show that no request was started.
void TestLessonWindows::noMicroClass()
{
    makePage(Course, lesson());
    m_course->slot_clickedMicroClass(false, lesson());
    QCOMPARE(boxes(), QStringList {QStringLiteral("该节课无微课堂")});
    QCOMPARE(m_boxes.first().kind, MessageBoxGate::About);
    QVERIFY(m_course->isMicroClassIdle());
    QVERIFY(m_coursePage->findChildren<EntityNetworkReplyHolder *>().isEmpty());
    QVERIFY(events(420).isEmpty());
}

void TestLessonWindows::watchedTime_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("done");
    QTest::addColumn<qint64>("openMs");
    QTest::addColumn<bool>("reported");
    // The limit is eight minutes and counts as reached: 8 × 60 × 1000 = 480000 ms reports, 479000
    // ms does not. A lesson whose micro class is already done reports nothing, even at the limit.
    for (int page : {int(Minor), int(Course)}) {
        const char *name = page == Minor ? "home card" : "course page";
        QTest::addRow("%s: 7:59", name) << page << false << qint64(479000) << false;
        QTest::addRow("%s: 8:00", name) << page << false << qint64(480000) << true;
        QTest::addRow("%s: 8:00, already done", name) << page << true << qint64(480000) << false;
    }
}

// Opens the window, moves the clock by the row's time and closes it. The finished signal must come
// once with the class id, or not at all.
void TestLessonWindows::watchedTime()
{
    QFETCH(int, page);
    QFETCH(bool, done);
    QFETCH(qint64, openMs);
    QFETCH(bool, reported);
    const Page p = Page(page);
    m_server->reply(kMicroPath,
        answer(QJsonObject {
            {QStringLiteral("video_list"), QJsonArray {QJsonObject {{QStringLiteral("poster"), posterUrl()}}}}}));
    BookedCourseDetail l = lesson();
    l.lesson_state.micro_lesson_status = done;
    makePage(p, l);
    // Set up before the click, because a QSignalSpy sees only signals sent after it was made.
    QSignalSpy finished(SignalQueueMgr::instance(), &SignalQueueMgr::signal_microClassFinished);
    clickMicroClass(p, l);
    QTRY_VERIFY_WITH_TIMEOUT(opener(p)->window(l.id), 10000);
    QPointer<MicroClassWidget> window = opener(p)->window(l.id);
    // Moved only once the window is there, so the whole step counts as time the window was open.
    TestServices::clock().advance(openMs);
    window->close();
    // Closing deletes the window through the event loop and not at once, so its end is waited for.
    QTRY_VERIFY(window.isNull());
    QCOMPARE(opener(p)->windowCount(), 0);
    QCOMPARE(finished.count(), reported ? 1 : 0);
    if (reported)
        QCOMPARE(finished.first().first().toString(), l.id);
}

// Timeline: 50301 opens at 0 s, 50302 at 420 s, and both close at 480 s. The first was open for
// 480 s and is reported; the second was open for 60 s and is not. One stopwatch shared by both
// windows would give the first only 60 s.
void TestLessonWindows::eachWindowKeepsItsStopwatch()
{
    m_server->reply(kMicroPath,
        answer(QJsonObject {
            {QStringLiteral("video_list"), QJsonArray {QJsonObject {{QStringLiteral("poster"), posterUrl()}}}}}));
    makePage(Course, lesson());
    QSignalSpy finished(SignalQueueMgr::instance(), &SignalQueueMgr::signal_microClassFinished);
    m_course->slot_clickedMicroClass(true, lesson(QStringLiteral("50301")));
    QTRY_VERIFY_WITH_TIMEOUT(m_course->microClassWindow(QStringLiteral("50301")), 10000);
    // Another lesson opened seven minutes later does not shorten the first one's time.
    TestServices::clock().advance(420000);
    m_course->slot_clickedMicroClass(true, lesson(QStringLiteral("50302")));
    QTRY_VERIFY_WITH_TIMEOUT(m_course->microClassWindow(QStringLiteral("50302")), 10000);
    TestServices::clock().advance(60000);
    m_course->microClassWindow(QStringLiteral("50301"))->close();
    // Checked without waiting: the signal has to be sent while close() runs.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toString(), QStringLiteral("50301"));
    m_course->microClassWindow(QStringLiteral("50302"))->close();
    QCOMPARE(finished.count(), 1);
}

// Follows one lesson's entry in the window map: opened, closed, opened again with a second
// request, and finally destroyed together with the page.
void TestLessonWindows::microWindowMap()
{
    m_server->reply(kMicroPath,
        answer(QJsonObject {
            {QStringLiteral("video_list"), QJsonArray {QJsonObject {{QStringLiteral("poster"), posterUrl()}}}}}));
    makePage(Course, lesson());
    const BookedCourseDetail l = lesson();
    m_course->slot_clickedMicroClass(true, l);
    QTRY_VERIFY_WITH_TIMEOUT(m_course->microClassWindow(l.id), 10000);
    QPointer<MicroClassWidget> first = m_course->microClassWindow(l.id);
    first->close();
    QTRY_VERIFY(first.isNull());
    // A closed window leaves no entry behind: the next click opens a new one.
    QVERIFY(!m_course->microClassWindow(l.id));
    QCOMPARE(m_course->microClass()->windowCount(), 0);
    m_course->slot_clickedMicroClass(true, l);
    QTRY_VERIFY_WITH_TIMEOUT(m_course->microClassWindow(l.id), 10000);
    QCOMPARE(m_server->requests(kMicroPath).size(), 2);
    // The windows still open go with the page.
    QPointer<MicroClassWidget> open = m_course->microClassWindow(l.id);
    m_coursePage.reset();
    QVERIFY(open.isNull());
}

// ---- previews on the home page card ----

void TestLessonWindows::minorOldPreview()
{
    // Only the answer to the preview request opens the window, so the two clicks below both fall
    // in the time before it.
    m_server->route(
        kOldPreviewPath, [](const HttpRecordedRequest &) { return HttpCannedAnswer::json(previewAnswer("701")); });
    m_server->reply(kSavePath, answer(QJsonObject {{QStringLiteral("status"), true}}));
    makePage(Minor, lesson());
    QWidget *study = m_minor->findChild<QWidget *>(QStringLiteral("frmStudy"));
    click(study);
    click(study);
    QTRY_VERIFY_WITH_TIMEOUT(m_minor->oldPreviewWindow(), 10000);
    // The step turns done only after the save request is answered with status true, so this waits
    // for that round trip and not just for the window.
    QTRY_VERIFY_WITH_TIMEOUT(m_minor->courseDetail().lesson_state.old_preview_status, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kSavePath).size(), 2, 10000);
    // Two clicks before the answer: one request, one window.
    QCOMPARE(m_server->requests(kOldPreviewPath).size(), 1);
    QCOMPARE(m_server->requests(kOldPreviewPath).first().queryValue(QStringLiteral("mid")), QStringLiteral("701"));
    StudentPreview *preview = m_minor->oldPreviewWindow();
    QCOMPARE(preview->classId(), QStringLiteral("50190"));
    QCOMPARE(preview->source(), 0);
    QVERIFY(preview->isVisible() && preview->isWindow());
    QCOMPARE(
        preview->tabNames(), (QStringList {QStringLiteral("CourseOverviewTab"), QStringLiteral("AudioContentTab")}));
    // Both clicks counted the step while it was not done; 101 with the class id.
    const QList<HttpRecordedRequest> saved = m_server->requests(kSavePath);
    QVERIFY(!saved.isEmpty());
    QCOMPARE(saved.first().formValue(QStringLiteral("type")), QStringLiteral("101"));
    QCOMPARE(saved.first().formValue(QStringLiteral("class_id")), QStringLiteral("50190"));
    QVERIFY(m_minor->findChild<QWidget *>(QStringLiteral("labStudyFlag"))->isVisibleTo(m_minor.get()));

    // Open: a click raises it and asks nothing, the step being done records nothing.
    const int savedBefore = m_server->requests(kSavePath).size();
    preview->hide();
    click(study);
    QVERIFY(preview->isVisible());
    QCOMPARE(m_server->requests(kOldPreviewPath).size(), 1);
    QCOMPARE(m_server->requests(kSavePath).size(), savedBefore);
    // The click that only raised the window is logged as well, so three clicks give three log
    // lines and three 430 records, although there was one preview request.
    QCOMPARE(m_logs->actions(QStringLiteral("click_minor_page_old_preview")).size(), 3);
    QCOMPARE(
        m_logs->actions(QStringLiteral("click_minor_page_old_preview")).first(), QStringLiteral("click|classid:50190"));
    QCOMPARE(events(430).size(), 3);

    // Its own close button reports; the page closes it.
    QPointer<StudentPreview> held = preview;
    click(preview->findChild<QPushButton *>(QStringLiteral("btnClose")));
    QTRY_VERIFY(held.isNull());
    QVERIFY(!m_minor->oldPreviewWindow());
}

// Feeds answers straight into the slot, because clicks alone never give two windows: the page asks
// only once. Closing the earlier window must neither close the later one nor make the page forget
// it.
void TestLessonWindows::minorClosesTheReportingPreview()
{
    makePage(Minor, lesson());
    // Two answers, two windows: the page holds the later one.
    m_minor->slot_onSuccess_getOldPreviewData(QString::fromUtf8(previewAnswer("701")));
    QPointer<StudentPreview> first = m_minor->oldPreviewWindow();
    m_minor->slot_onSuccess_getOldPreviewData(QString::fromUtf8(previewAnswer("701")));
    QPointer<StudentPreview> second = m_minor->oldPreviewWindow();
    QVERIFY(first && second && first != second);
    click(first->findChild<QPushButton *>(QStringLiteral("btnClose")));
    QTRY_VERIFY(first.isNull());
    QVERIFY(second && second->isVisible());
    QCOMPARE(m_minor->oldPreviewWindow(), second.data());
    click(second->findChild<QPushButton *>(QStringLiteral("btnClose")));
    QTRY_VERIFY(second.isNull());
    QVERIFY(!m_minor->oldPreviewWindow());
    // An answer that is no JSON opens nothing.
    m_minor->slot_onSuccess_getOldPreviewData(QStringLiteral("{\"errorCode\":"));
    QVERIFY(!m_minor->oldPreviewWindow());
}

// The limit is five minutes and counts as reached: 300 s records the step, 299 s does not. Fifteen
// minutes record nothing when the step is already done.
void TestLessonWindows::h5Preview_data()
{
    QTest::addColumn<bool>("done");
    QTest::addColumn<qint64>("openMs");
    QTest::addColumn<bool>("records");
    QTest::newRow("closed at 299 s") << false << qint64(299000) << false;
    QTest::newRow("closed at 300 s") << false << qint64(300000) << true;
    QTest::newRow("already done, long open") << true << qint64(900000) << false;
}

// The window opens without any request of its own. Only its closing may send something, and only
// after enough time with the step not yet done.
void TestLessonWindows::h5Preview()
{
    QFETCH(bool, done);
    QFETCH(qint64, openMs);
    QFETCH(bool, records);
    m_server->reply(kSavePath, answer(QJsonObject {{QStringLiteral("status"), true}}));
    BookedCourseDetail l = lesson();
    l.lesson_state.h5_preview_status = done;
    makePage(Minor, l);
    QWidget *entry = m_minor->findChild<QWidget *>(QStringLiteral("frmPreview"));
    click(entry);
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().classId, l.id);
    QCOMPARE(m_opened.first().title, QStringLiteral("互动预习"));
    QCOMPARE(m_opened.first().url, l.preview_url);
    QCOMPARE(m_minor->h5PreviewWindow(), m_opened.first().window.data());
    // A second click raises the open window.
    click(entry);
    QCOMPARE(m_opened.size(), 1);
    // Unlike the old preview, a click that raises the open window is not logged, so two clicks
    // leave one log line and one 430 record.
    QCOMPARE(m_logs->actions(QStringLiteral("click_minor_page_h5_preview")),
        QStringList {QStringLiteral("click|classid:50190, previewUrl:") + l.preview_url});
    QCOMPARE(events(430).size(), 1);
    TestServices::clock().advance(openMs);
    // Counted before closing. Where nothing is to be recorded the number must stay the same right
    // after close(), which shows that no request was started, without waiting for one to fail to
    // arrive.
    const int holders = m_minor->findChildren<EntityNetworkReplyHolder *>().size();
    m_opened.first().window->close();
    QVERIFY(!m_minor->h5PreviewWindow());
    if (!records) {
        QCOMPARE(m_minor->findChildren<EntityNetworkReplyHolder *>().size(), holders);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_minor->courseDetail().lesson_state.h5_preview_status, 10000);
    const QList<HttpRecordedRequest> saved = m_server->requests(kSavePath);
    QCOMPARE(saved.size(), 1);
    // Type 102 marks the interactive preview; minorOldPreview() expects 101 for the old one.
    QCOMPARE(saved.first().formValue(QStringLiteral("type")), QStringLiteral("102"));
    QCOMPARE(saved.first().formValue(QStringLiteral("class_id")), l.id);
    QVERIFY(m_minor->findChild<QWidget *>(QStringLiteral("labPreviewFlag"))->isVisibleTo(m_minor.get()));
}

// canCancel 1 asks first, 2 only gives the message. The last column is the state of the link
// afterwards: a refusal closes it, while declining or a dropped connection leaves it open for
// another try.
void TestLessonWindows::minorCancel_data()
{
    QTest::addColumn<int>("canCancel");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<HttpCannedAnswer>("reply");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<bool>("reloaded");
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<QString>("linkState");
    const QString ask = QStringLiteral("是否确定取消课程？");
    const QString late = QStringLiteral("两小时内课程无法取消");
    const QString network = QStringLiteral("请求网络失败，请重新再试");
    const auto ok = HttpCannedAnswer::json(answer(QJsonObject {{QStringLiteral("success"), true}}));
    const auto refused = HttpCannedAnswer::json(answer(QJsonObject {}, 410, QStringLiteral("too late to cancel")));
    QTest::newRow("too late: message only") << 2 << true << ok << false << false << QStringList {late} << "closed";
    QTest::newRow("confirmed, accepted") << 1 << true << ok << true << true << QStringList {ask} << "allowed";
    QTest::newRow("declined") << 1 << false << ok << false << false << QStringList {ask} << "allowed";
    // The user sees the page's own two-hour text and not the server's English message.
    QTest::newRow("server refuses") << 1 << true << refused << true << false << QStringList {ask, late} << "closed";
    QTest::newRow("connection dropped") << 1 << true << HttpCannedAnswer::drop() << true << false
                                        << QStringList {ask, network} << "allowed";
}

void TestLessonWindows::minorCancel()
{
    QFETCH(int, canCancel);
    QFETCH(bool, confirm);
    QFETCH(HttpCannedAnswer, reply);
    QFETCH(bool, posted);
    QFETCH(bool, reloaded);
    QFETCH(QStringList, dialogs);
    QFETCH(QString, linkState);
    m_server->reply(kCancelPath, reply);
    m_confirm = confirm;
    BookedCourseDetail l = lesson();
    l.can_cancel_class = canCancel;
    makePage(Minor, l);
    // The page asks for its home data on its own when it is made. Waiting for that first request
    // fixes the base count at 1, so a count of 2 below can only mean a reload after the cancel.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kHomePath).size(), 1, 10000);
    click(m_minor->findChild<QWidget *>(QStringLiteral("labClassCancel")));
    QCOMPARE(m_logs->actions(QStringLiteral("click_minor_page_class_cancel")),
        QStringList {QStringLiteral("click|classId:50190")});
    if (posted) {
        // The end of a posted cancel shows in one of two ways: an accepted one loads the home page
        // again, a refused or dropped one brings a second dialog. Waiting for either serves all
        // posted rows.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->requests(kHomePath).size() > 1 || m_dialogs.size() > 1, 10000);
        const QList<HttpRecordedRequest> requests = m_server->requests(kCancelPath);
        QVERIFY(!requests.isEmpty());
        QCOMPARE(requests.first().formValue(QStringLiteral("cid")), QStringLiteral("50190"));
        QCOMPARE(requests.first().formValue(QStringLiteral("source")), QStringLiteral("12"));
    } else {
        QCOMPARE(m_server->requests(kCancelPath).size(), 0);
    }
    QCOMPARE(m_server->requests(kHomePath).size(), reloaded ? 2 : 1);
    QStringList shown;
    for (const auto &d : qAsConst(m_dialogs))
        shown << d.first;
    QCOMPARE(shown, dialogs);
    // The first dialog is a question only where cancelling is still allowed; the too-late text
    // comes as a plain message.
    QCOMPARE(m_dialogs.first().second, canCancel == 1);
    QCOMPARE(
        m_minor->findChild<QWidget *>(QStringLiteral("labClassCancel"))->property("cancelState").toString(), linkState);
}

// ---- the course page's old preview and home testing ----

void TestLessonWindows::courseOldPreviewMap()
{
    // The answer repeats the mid it was asked for, so each window can be matched to its own
    // request below.
    m_server->route(kOldPreviewPath, [](const HttpRecordedRequest &request) {
        return HttpCannedAnswer::json(previewAnswer(request.queryValue(QStringLiteral("mid"))));
    });
    makePage(Course, lesson());
    m_course->slot_onOldPreView(QStringLiteral("50190"), QStringLiteral("701"), 3);
    // Pending has to be set before the slot returns, as this is what makes the second ask for the
    // same lesson send nothing.
    QVERIFY(m_course->isOldPreviewPending(QStringLiteral("50190")));
    m_course->slot_onOldPreView(QStringLiteral("50190"), QStringLiteral("701"), 3);
    m_course->slot_onOldPreView(QStringLiteral("50191"), QStringLiteral("702"), 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_course->oldPreviewWindow(QStringLiteral("50190")) && m_course->oldPreviewWindow(QStringLiteral("50191")),
        10000);
    // One request per lesson; each window carries its own lesson, whichever answer came first.
    QCOMPARE(m_server->requests(kOldPreviewPath).size(), 2);
    QPointer<StudentPreview> first = m_course->oldPreviewWindow(QStringLiteral("50190"));
    StudentPreview *second = m_course->oldPreviewWindow(QStringLiteral("50191"));
    QCOMPARE(first->source(), 3);
    QCOMPARE(first->materials().mid, QStringLiteral("701"));
    QCOMPARE(second->source(), 1);
    QCOMPARE(second->materials().mid, QStringLiteral("702"));
    QVERIFY(!m_course->isOldPreviewPending(QStringLiteral("50190")));

    first->hide();
    m_course->slot_onOldPreView(QStringLiteral("50190"), QStringLiteral("701"), 3);
    QVERIFY(first->isVisible());
    QCOMPARE(m_server->requests(kOldPreviewPath).size(), 2);

    // Closed by itself: the entry goes, the next ask asks again.
    first->close();
    QTRY_VERIFY(first.isNull());
    QVERIFY(!m_course->oldPreviewWindow(QStringLiteral("50190")));
    // Lesson 50191 keeps its window: closing one removes only its own entry.
    QCOMPARE(m_course->oldPreviewWindowCount(), 1);
    m_course->slot_onOldPreView(QStringLiteral("50190"), QStringLiteral("701"), 3);
    QTRY_VERIFY_WITH_TIMEOUT(m_course->oldPreviewWindow(QStringLiteral("50190")), 10000);
    QCOMPARE(m_server->requests(kOldPreviewPath).size(), 3);
}

// A failed preview is silent: no window and no message box. What matters is that the pending mark
// is taken off, or the lesson could never be asked for again.
void TestLessonWindows::courseOldPreviewFailure()
{
    m_server->reply(kOldPreviewPath, HttpCannedAnswer::json(answer(QJsonValue::Null, 500, QStringLiteral("boom"))));
    makePage(Course, lesson());
    m_course->slot_onOldPreView(QStringLiteral("50190"), QStringLiteral("701"), 3);
    QTRY_VERIFY_WITH_TIMEOUT(!m_course->isOldPreviewPending(QStringLiteral("50190")), 10000);
    QCOMPARE(m_course->oldPreviewWindowCount(), 0);
    QVERIFY(m_boxes.isEmpty());
    // A failure does not block the lesson: the next ask asks again.
    m_course->slot_onOldPreView(QStringLiteral("50190"), QStringLiteral("701"), 3);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kOldPreviewPath).size(), 2, 10000);
}

// In contrast to the old previews, which are kept one per lesson, there is a single window here
// for all lessons. While it is open, another lesson's address is ignored and nothing is logged for
// it.
void TestLessonWindows::homeTesting()
{
    makePage(Course, lesson());
    const QString url = QStringLiteral("https://h5.pelto.example/test/50190");
    m_course->slot_openHomeTesting(QStringLiteral("50190"), url);
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().title, QStringLiteral("出门闯关"));
    QCOMPARE(m_opened.first().classId, QStringLiteral("50190"));
    QCOMPARE(m_opened.first().url, url);
    QCOMPARE(m_course->homeTestingWindow(), m_opened.first().window.data());
    // One window in all: another lesson's page raises the open one.
    m_opened.first().window->hide();
    m_course->slot_openHomeTesting(QStringLiteral("50191"), QStringLiteral("https://h5.pelto.example/test/50191"));
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(m_opened.first().window->isVisible());
    QCOMPARE(m_logs->actions(QStringLiteral("click_classrom_homeTesting")),
        QStringList {QStringLiteral("click|classid:50190, :") + url});
    // Only after closing does the next ask open a window, and then with the other lesson's
    // address.
    m_opened.first().window->close();
    QVERIFY(!m_course->homeTestingWindow());
    m_course->slot_openHomeTesting(QStringLiteral("50191"), QStringLiteral("https://h5.pelto.example/test/50191"));
    QCOMPARE(m_opened.size(), 2);
    QCOMPARE(m_opened.last().url, QStringLiteral("https://h5.pelto.example/test/50191"));
}

// ---- event records ----

void TestLessonWindows::eventRecords_data()
{
    // Ids made of digits are expected as JSON numbers: "50190" becomes 50190. The last row has a
    // quote in one id and a blank in the other, so both must stay text, and the quote must be
    // escaped for the body to parse at all.
    QTest::addColumn<QString>("classId");
    QTest::addColumn<QString>("mid");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QJsonValue>("room");
    QTest::addColumn<QJsonValue>("midValue");
    QTest::newRow("numbers, completed tab") << "50190"
                                            << "701" << 1 << QJsonValue(50190) << QJsonValue(701);
    QTest::newRow("make-up tab") << "50190"
                                 << "701" << 2 << QJsonValue(50190) << QJsonValue(701);
    QTest::newRow("ids that are no numbers")
        << "A\"7"
        << "7 01" << 1 << QJsonValue(QStringLiteral("A\"7")) << QJsonValue(QStringLiteral("7 01"));
}

// All three answers hang, which shows that the records are written at the click and do not depend
// on any answer.
void TestLessonWindows::eventRecords()
{
    QFETCH(QString, classId);
    QFETCH(QString, mid);
    QFETCH(int, tab);
    QFETCH(QJsonValue, room);
    QFETCH(QJsonValue, midValue);
    m_server->reply(kMicroPath, HttpCannedAnswer::hang());
    m_server->reply(kOldPreviewPath, HttpCannedAnswer::hang());
    m_server->reply(kSavePath, HttpCannedAnswer::hang());
    makePage(Course, lesson());
    // Changed after the page was made: the record must carry the tab that is current at the click.
    m_tab = tab;
    m_course->slot_clickedMicroClass(true, lesson(classId, mid));
    QCOMPARE(events(420).size(), 1);
    const QJsonObject enter = parsedEvent(events(420).first());
    QCOMPARE(enter.value(QStringLiteral("event_name")).toString(), QStringLiteral("micro_class_enter"));
    const QJsonObject enterAttribute = enter.value(QStringLiteral("attribute")).toObject();
    QCOMPARE(enterAttribute.value(QStringLiteral("room")), room);
    QCOMPARE(enterAttribute.value(QStringLiteral("mid")), midValue);
    // The tab number is passed on unchanged as the source, 1 or 2 depending on the row.
    QCOMPARE(enterAttribute.value(QStringLiteral("source")), QJsonValue(tab));

    QCOMPARE(events(321).size(), 1);
    const QJsonObject join = parsedEvent(events(321).first());
    QCOMPARE(join.value(QStringLiteral("event_name")).toString(), QStringLiteral("user_join_room_request"));
    // The request's room is quoted text even where the micro class's own records write a number.
    QCOMPARE(join.value(QStringLiteral("attribute")).toObject().value(QStringLiteral("room")), QJsonValue(classId));

    // The course page stays alive beside this one. The 430 records can still be counted without a
    // filter, because the only clicks made on previews are the two below.
    makePage(Minor, lesson(classId, mid));
    click(m_minor->findChild<QWidget *>(QStringLiteral("frmStudy")));
    click(m_minor->findChild<QWidget *>(QStringLiteral("frmPreview")));
    const QStringList previews = events(430);
    QCOMPARE(previews.size(), 2);
    for (const QString &body : previews) {
        const QJsonObject record = parsedEvent(body);
        QCOMPARE(record.value(QStringLiteral("event_name")).toString(), QStringLiteral("homepage_click_class_preview"));
        // Both previews write the same event under the same name, with the room as number or text
        // by the same rule as the micro class record.
        QCOMPARE(record.value(QStringLiteral("attribute")).toObject().value(QStringLiteral("room")), room);
    }
}

// The class with Q_OBJECT is defined in this source and not in a header, so its moc output has to
// be included here, after the class.
PELTO_QTEST_MAIN(TestLessonWindows)
#include "tst_lessonwindows.moc"
