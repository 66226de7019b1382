// The H5 courseware view over a recording page: the page messages it builds and where they go, page turns
// and who follows whom, the draw messages it lets through, and getting a lesson package onto the disk:
// found zips, downloads over https in their order, stalls, MD5 checks and packages refused whole.
#include "core/BuiltinSettings.h"
#include "core/LogSummary.h"
#include "core/Paths.h"
#include "core/Translatelanguage.h"
#include "net/HttpUtil.h"
#include "protocol/ClassClickElement.h"
#include "protocol/DrawUnitEntity.h"
#include "protocol/ErasureData.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/StrokeCodec.h"
#include "protocol/TurnToPageData.h"
#include "protocol/UndoDrawData.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/AppContext.h"
#include "session/Supervision.h"
#include "tests/support/ClassRoster.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "tests/whiteboard/BoardFixture.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "whiteboard/AnimationPaintBoard.h"
#include "whiteboard/AnimationWebPage.h"
#include "whiteboard/PdfMaterialLoader.h"
#include "whiteboard/TextInputBox.h"
#include "widgets/LoadingWidget.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextEdit>
#include <QThread>

#include <memory>

#include <minizip/zip.h>

using namespace pelto::test;
using Kind = HttpCannedAnswer::Kind;

namespace {

// The material id of the class record. It also names the folder the package is unpacked into, see
// packageDir().
const QString kMid = QStringLiteral("m7");
// The longest a test waits for a signal or a state, in milliseconds; a wait ends early once it has
// what it needs.
constexpr int kWait = 10000;

// Records what the view hands the page; the page counts as loaded when a test says so.
class RecordingPage final : public AnimationWebPage
{
public:
    explicit RecordingPage(QWidget *view)
        : AnimationWebPage(view)
        , m_widget(new QWidget(view))
    { }
    QWidget *widget() const override { return m_widget; }
    void load(const QUrl &url) override { loaded << url; }
    // Reads the file for real, because the page count is taken from this text. A file that cannot
    // be opened gives an empty text, which the view takes as a lesson of 0 pages.
    QString loadLessonJson(const QString &path, const QString &) override
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool isPageLoaded() const override { return pageLoaded; }
    // Kept apart from sent, so a test can tell a message held back for a page still loading from
    // one that was delivered.
    void cacheMessage(const QString &message) override { cached << message; }
    void sendMessage(const QString &message) override { sent << message; }

    QList<QUrl> loaded;
    QStringList cached;
    QStringList sent;
    // Starts as false and is changed only by a test. While it is false a student's page pushes
    // land in cached; pageMessage() sets it to see one in sent.
    bool pageLoaded = false;

private:
    // A child of the view, which deletes it.
    QWidget *m_widget;
};

// For a link entry the data is the path the link points to, as "/etc" in
// refusedPackageWritesNothing().
struct ZipEntry
{
    QByteArray name;
    QByteArray data;
    bool link = false;
};

// A stored zip; a link entry carries the Unix link mode, as a zip tool records one.
bool writeZip(const QString &path, const QList<ZipEntry> &entries)
{
    zipFile zip = zipOpen(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const ZipEntry &entry : entries) {
        zip_fileinfo info {};
        // The upper 16 bits of this field hold the Unix mode: 0120777 is a symbolic link and
        // 0100644 a plain file.
        info.external_fa = uLong(entry.link ? 0120777 : 0100644) << 16;
        // Method 0 stores the bytes as they are, which lets brokenZipLeavesNoPackage() find its
        // marker in the finished zip. The 3 in the upper byte of the version names Unix as the
        // system of origin, and a reader needs that to take the attributes above as a Unix mode.
        ok &= zipOpenNewFileInZip4(zip, entry.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0,
                  -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20, 0)
            == ZIP_OK;
        if (!entry.data.isEmpty())
            ok &= zipWriteInFileInZip(zip, entry.data.constData(), unsigned(entry.data.size())) == ZIP_OK;
        ok &= zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose() stands first, so the zip is closed and its handle freed even when an entry failed
    // before.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Builds the smallest lesson the view can count: its page count is the length of pages.items.
// lessonJson(2) holds two items with the ids 1 and 2.
QByteArray lessonJson(int pages)
{
    QJsonArray items;
    for (int i = 0; i < pages; ++i)
        items.append(QJsonObject {{QStringLiteral("id"), i + 1}});
    return QJsonDocument(QJsonObject {{QStringLiteral("pages"), QJsonObject {{QStringLiteral("items"), items}}}})
        .toJson();
}

// Gives the bytes of a zip with a lesson and one picture. The marker is added to the picture, so
// two zips can differ in their MD5 and still have the same layout. Each call replaces the same
// lesson.zip, so callers work with the returned bytes and not with the file; an empty result means
// that writing or reading failed.
QByteArray lessonZip(const QString &dir, int pages, const QByteArray &marker = QByteArray())
{
    const QString path = dir + QStringLiteral("/lesson.zip");
    QFile::remove(path);
    if (!writeZip(path, {{"lesson.json", lessonJson(pages)}, {"images/p1.png", "picture" + marker}}))
        return QByteArray();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Creates the folders on the way as well. A short write counts as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

ImMsgInfo from(const QString &uid)
{
    return ImMsgInfo {uid};
}

// Where the view looks for an unpacked package. A lesson.json placed here is used without any
// download or unzip.
QString packageDir()
{
    return animationClassDir() + QLatin1Char('/') + kMid;
}

} // namespace

// Puts a real view on a page that only records, with a local https server for the packages and a
// capture for what goes to the class. Each test calls makeView(), which leaves the view ready but
// not loaded. Then either loadPages() gives it an unpacked lesson, or the test lays out zips and
// answers and calls loadAnimationMaterial(). Answers, requests, folders and the clock are shared
// between tests, so init() and cleanup() put them back.
class TestCoursewareView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // pages and messages
    void pageMessage();
    void pushBeforeTheResourcesLoad_data();
    void pushBeforeTheResourcesLoad();
    void gotoPage_data();
    void gotoPage();
    void pagesStepOnlyOnceTheResourcesLoaded();
    void pageTurnedWhileLoadingIsKept();
    void studentTurnsToTheTeachersStrokeFirst_data();
    void studentTurnsToTheTeachersStrokeFirst();
    void drawMessagesOfOthersAreDropped_data();
    void drawMessagesOfOthersAreDropped();
    void pageTriggerGoesToTheClass();
    void rosterGoneWithTheClass();
    void floodWritesBoundedLines();

    // loading
    void foundZipIsUsedWithoutRequest_data();
    void foundZipIsUsedWithoutRequest();
    void packageFolder_data();
    void packageFolder();
    void materialIdNamingAnotherFolder_data();
    void materialIdNamingAnotherFolder();
    void pageCountFromTheLesson_data();
    void pageCountFromTheLesson();
    void caption();
    void attempts_data();
    void attempts();
    void stalledProxyDoesNotSwitch();
    void md5Mismatch_data();
    void md5Mismatch();
    void refusedPackageWritesNothing_data();
    void refusedPackageWritesNothing();
    void brokenZipLeavesNoPackage();
    void unzipThreadEnds();

private:
    AnimationCoursewareView *makeView(bool student, const QString &md5 = QString(), bool httpRecord = true);
    void loadPages(int pages);
    // The cast holds because makeView() installs a hook that makes a RecordingPage for the view.
    RecordingPage *page() const { return static_cast<RecordingPage *>(m_view->getWebPage()); }
    QList<QJsonObject> takeSent(int type);
    QStringList requestedPaths() const;
    void configure(const QString &proxyServer, const QString &stagnateTimeout = QStringLiteral("15"));

    QTemporaryDir m_tmp;
    std::unique_ptr<LocalHttpServer> m_server;
    // Owns m_view as its child, so resetting it destroys the view too.
    std::unique_ptr<QWidget> m_window;
    AnimationCoursewareView *m_view = nullptr;
    UserList m_roster;
    // The class's outbox the boards are handed, as the session hands its own.
    ClassOutbox m_outbox = classOutbox();
    std::shared_ptr<QStringList> m_sent;
};

void TestCoursewareView::initTestCase()
{
    registerProtocolMetaTypes();
    QVERIFY(m_tmp.isValid());
    trustTestCa();
    m_server = std::make_unique<LocalHttpServer>(serverCertificate(), serverKey());
}

void TestCoursewareView::init()
{
    // The downloads' stall checks compare seconds on the program's clock, which only the test moves on.
    TestServices::clock().stop();
    m_server->clearAnswers();
    m_server->clearRequests();
    // A zip or package left over from the test before would be found and used in place of a
    // download, so both folders start out empty.
    QDir(downloadResourceDir()).removeRecursively();
    QDir(animationDir()).removeRecursively();
    m_sent = std::make_shared<QStringList>();
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<ChannelCapture>(m_sent));
    configure(m_server->url(QStringLiteral("/proxy/")));
}

void TestCoursewareView::cleanup()
{
    // The view goes first, while the message sender and the settings it was made with are still
    // there. Its destructor also waits for an unzip that is still running.
    m_window.reset();
    m_view = nullptr;
    Singleton<SendAndReceiveMsg>::destroy();
    resetSupervisionForTesting();
    setBuiltinSettingsFileForTesting(QString());
    // Undoes the stop() in init(), so the clock does not stand still for whatever runs next.
    TestServices::clock().followSystem();
}

// Replaces the whole application configuration, so everything but these two values is back at its
// default. The stall limit is a text in seconds.
void TestCoursewareView::configure(const QString &proxyServer, const QString &stagnateTimeout)
{
    AppConfigData config;
    config.material_proxy_server = proxyServer;
    config.material_stagnate_timeout = stagnateTimeout;
    AppContext::instance()->setAppConfig(config);
}

// Builds a window with a view for one role and stops short of loading. The user is the student or
// the teacher to match, and the roster is filled for the same user. A second call in one test
// replaces m_window and so destroys the view made before. An empty md5 leaves the package without
// a checksum to compare.
AnimationCoursewareView *TestCoursewareView::makeView(bool student, const QString &md5, bool)
{
    useRole(m_tmp.path(), student, student ? kOwnUid : kTeacherUid);
    fillRoster(m_roster, student ? kOwnUid : kTeacherUid);
    m_window = std::make_unique<QWidget>();
    m_window->resize(1000, 600);
    AnimationCoursewareView::Hooks hooks;
    hooks.webPage = [](QWidget *view) { return new RecordingPage(view); };
    m_view = new AnimationCoursewareView(std::move(hooks), !student, m_window.get());
    m_view->setGeometry(0, 0, 1000, 600);
    // The class record may name plain http: every attempt still goes over https.
    QString mainUrl = m_server->url(QStringLiteral("/files/lesson.zip"));
    mainUrl.replace(QStringLiteral("https://"), QStringLiteral("http://"));
    m_view->setMaterialInfo(
        kMid, {mainUrl, m_server->url(QStringLiteral("/backup/lesson.zip")), QStringLiteral("Lesson"), md5});
    m_view->setClassInfo(&m_roster, kClassId);
    m_view->setOutbox(&m_outbox);
    passPageTurnsToClass(m_view, kClassId);
    m_window->show();
    return m_view;
}

// Puts an unpacked lesson in place and opens it from the disk. After this the page count is known
// but the page's resources do not count as loaded yet: nextPage() still does nothing until
// slot_onLoadWebResourceFinished().
void TestCoursewareView::loadPages(int pages)
{
    QVERIFY(writeFile(packageDir() + QStringLiteral("/lesson.json"), lessonJson(pages)));
    m_view->loadLocalCourseware();
    QCOMPARE(m_view->getPageCount(), pages);
}

// Gives the messages of one type and then empties the whole list, so messages of other types are
// gone as well after the call. A test that needs two types has to read m_sent itself.
QList<QJsonObject> TestCoursewareView::takeSent(int type)
{
    QList<QJsonObject> out;
    for (const QString &text : qAsConst(*m_sent)) {
        const QJsonObject envelope = envelopeOf(text);
        if (envelope.value(QLatin1String("type")).toInt() == type)
            out.append(envelope);
    }
    m_sent->clear();
    return out;
}

// A request that came without TLS gets a prefix, so it cannot equal an expected path. Each
// comparison of paths therefore also checks that https was used.
QStringList TestCoursewareView::requestedPaths() const
{
    QStringList paths;
    for (const HttpRecordedRequest &request : m_server->requests())
        paths << (request.isTls ? request.path : QStringLiteral("plain:") + request.path);
    return paths;
}

// ---- pages and messages ---------------------------------------------------------------------

void TestCoursewareView::pageMessage()
{
    makeView(true);
    loadPages(5);
    page()->pageLoaded = true;
    m_view->pushPageToWeb(2);
    QCOMPARE(page()->sent.size(), 1);
    const QJsonObject message = QJsonDocument::fromJson(page()->sent.first().toUtf8()).object();
    QCOMPARE(message.value(QLatin1String("version")).toInt(-1), 2);
    // The default of -1 tells a missing key from a sequence that is really 0.
    QCOMPARE(message.value(QLatin1String("sequence")).toInt(-1), 0);
    QCOMPARE(message.value(QLatin1String("type")).toInt(), 301);
    QCOMPARE(message.value(QLatin1String("src")).toInt(), 1);
    QCOMPARE(message.value(QLatin1String("userType")).toInt(), 1);
    QCOMPARE(message.value(QLatin1String("sender")).toString(), kOwnUid);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                .match(message.value(QLatin1String("uuid")).toString())
                .hasMatch());
    QCOMPARE(message.value(QLatin1String("classId")).toString(), kClassId);
    QCOMPARE(message.value(QLatin1String("video_local_play_capability")).toInt(), 1);
    const QJsonObject expected {{QStringLiteral("classid"), kClassId}, {QStringLiteral("mtlid"), kMid},
        {QStringLiteral("prePage"), 2}, {QStringLiteral("toPage"), 3}};
    // Whole objects are compared, so an additional key fails too. The view counts pages from 0 and
    // the message from 1: page 2 is sent as toPage 3, with prePage 2.
    QCOMPARE(message.value(QLatin1String("data")).toObject(), expected);
    // Written compact, as the player's other messages.
    QVERIFY(!page()->sent.first().contains(QLatin1Char('\n')));
}

void TestCoursewareView::pushBeforeTheResourcesLoad_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<QList<int>>("cachedPages");
    // The pages pushed are 0, 2 and 3, which the messages count from 1. All three are handed over
    // in order.
    QTest::newRow("student: kept for the page") << true << QList<int> {1, 3, 4};
    QTest::newRow("teacher: dropped") << false << QList<int> {};
}

void TestCoursewareView::pushBeforeTheResourcesLoad()
{
    QFETCH(bool, student);
    QFETCH(QList<int>, cachedPages);
    makeView(student);
    loadPages(5);
    // Only the three pushes below are to be counted, not anything the load has cached.
    page()->cached.clear();
    for (int p : {0, 2, 3})
        m_view->pushPageToWeb(p);
    QList<int> pages;
    for (const QString &text : qAsConst(page()->cached))
        pages << QJsonDocument::fromJson(text.toUtf8())
                     .object()
                     .value(QLatin1String("data"))[QLatin1String("toPage")]
                     .toInt();
    // The bridge keeps only the newest of them; it is the last one handed over.
    QCOMPARE(pages, cachedPages);
    // The page is not loaded, so nothing may be sent directly for either role.
    QVERIFY(page()->sent.isEmpty());
}

// The page column counts from 0 and the turns column from 1, so page 2 gives turn 3. With five
// pages the valid range is 0 to 4, and 5 and -1 lie just outside it.
void TestCoursewareView::gotoPage_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("expectedPage");
    QTest::addColumn<QList<int>>("turns");
    QTest::newRow("teacher turns and tells the class") << false << 2 << 2 << QList<int> {3};
    QTest::newRow("student turns alone") << true << 2 << 2 << QList<int> {};
    QTest::newRow("page count: nothing") << false << 5 << 0 << QList<int> {};
    QTest::newRow("below 0: nothing") << false << -1 << 0 << QList<int> {};
}

void TestCoursewareView::gotoPage()
{
    QFETCH(bool, student);
    QFETCH(int, page);
    QFETCH(int, expectedPage);
    QFETCH(QList<int>, turns);
    makeView(student);
    loadPages(5);
    m_sent->clear();
    QSignalSpy turned(m_view, &AnimationCoursewareView::pageTurnRequested);
    QSignalSpy shown(m_view, &AnimationCoursewareView::signal_returnPageNum);
    m_view->gotoPage(page, true);
    QCOMPARE(m_view->getCurrentPage(), expectedPage);
    // The board has to turn with the view; otherwise strokes would be filed under a page that is
    // not shown.
    QCOMPARE(m_view->getPaintBoard()->currentPage(), expectedPage);
    QList<int> sentPages;
    for (const QJsonObject &envelope : takeSent(301)) {
        const QJsonObject data = envelope.value(QLatin1String("data")).toObject();
        QCOMPARE(data.value(QLatin1String("classid")).toString(), kClassId);
        QCOMPARE(data.value(QLatin1String("mtlid")).toString(), kMid);
        QCOMPARE(data.value(QLatin1String("prePage")).toInt(), 0);
        sentPages << data.value(QLatin1String("toPage")).toInt();
    }
    QCOMPARE(sentPages, turns);
    QList<int> turnedPages;
    for (const QList<QVariant> &args : qAsConst(turned))
        turnedPages << args.first().toInt();
    // The signal and the 301 message must tell the same story: one turn each for the teacher, none
    // for a student or a page out of range.
    QCOMPARE(turnedPages, turns);
    const bool inRange = page >= 0 && page < 5;
    QCOMPARE(shown.size(), inRange ? 1 : 0);
    // The signal carries the page counted from 1 and the page count, so page 2 of five gives 3 and
    // 5.
    if (inRange)
        QCOMPARE(shown.first(), (QList<QVariant> {page + 1, 5}));
}

void TestCoursewareView::pagesStepOnlyOnceTheResourcesLoaded()
{
    makeView(false);
    loadPages(3);
    // Ignored, because the resources have not been reported as loaded.
    m_view->nextPage();
    QCOMPARE(m_view->getCurrentPage(), 0);
    QSignalSpy complete(m_view, &AnimationCoursewareView::signal_completeDownload);
    m_view->slot_onLoadWebResourceFinished();
    QCOMPARE(complete.size(), 1);
    QVERIFY(m_view->isCompleteDownload());
    m_view->nextPage();
    m_view->nextPage();
    // The third step from page 0 of three pages would lead to 3; the view stays on 2, the last
    // one.
    m_view->nextPage();
    QCOMPARE(m_view->getCurrentPage(), 2);
    m_view->prevPage();
    QCOMPARE(m_view->getCurrentPage(), 1);
}

void TestCoursewareView::pageTurnedWhileLoadingIsKept()
{
    // The teacher turns to page 3 while the student's page is still loading; the load ends on page 3.
    makeView(true);
    loadPages(5);
    TurnToPageData turn;
    turn.classid = kClassId;
    turn.mtlid = kMid;
    turn.toPage = 3;
    m_view->slot_receiveTurnToPageMsg(from(kTeacherUid), turn);
    QCOMPARE(m_view->getCurrentPage(), 2);
    // The turn may have cached a message of its own. Without it the count below covers only what
    // the finished load hands over.
    page()->cached.clear();
    m_view->slot_onLoadPageFinished(true);
    QCOMPARE(m_view->getCurrentPage(), 2);
    // The finished load hands over the kept page once, so the player opens on page 3 and not on
    // the first page.
    QCOMPARE(page()->cached.size(), 1);
    QCOMPARE(QJsonDocument::fromJson(page()->cached.last().toUtf8())
                 .object()
                 .value(QLatin1String("data"))[QLatin1String("toPage")]
                 .toInt(),
        3);
}

void TestCoursewareView::studentTurnsToTheTeachersStrokeFirst_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("author"); // a unit the teacher passes on for a member, which lies on its own page
    QTest::newRow("305 stroke") << 305 << QString();
    QTest::newRow("304 text") << 304 << QString();
    QTest::newRow("305 stroke passed on") << 305 << QStringLiteral("1002");
    QTest::newRow("304 text passed on") << 304 << QStringLiteral("1002");
}

void TestCoursewareView::studentTurnsToTheTeachersStrokeFirst()
{
    QFETCH(int, type);
    QFETCH(QString, author);
    makeView(true);
    loadPages(5);
    AnimationPaintBoard *board = m_view->getPaintBoard();
    const int shown = m_view->getCurrentPage();
    // Stays -1 when no page turn is signalled at all, which is different from 0, a turn that came
    // before the unit was filed.
    int unitsWhenTurned = -1;
    // Runs in the middle of the call that takes the unit and notes how many units the new page
    // holds at that moment. current counts from 1 and pageUnits() from 0, hence the minus 1.
    connect(m_view, &AnimationCoursewareView::signal_returnPageNum, this,
        [&](int current) { unitsWhenTurned = board->board().pageUnits(current - 1).size(); });
    // Each point is packed into one int. The same two points serve as a curve for the 305 and as
    // the corners of the text's rectangle for the 304.
    const QVector<int> points {StrokeCodec::packPoint(QPoint(1000, 1000)), StrokeCodec::packPoint(QPoint(5000, 5000))};
    if (type == 305) {
        DrawUnitEntity entity;
        entity.classid = kClassId;
        entity.mtlid = kMid;
        entity.page = 4;
        entity.type = DrawUnitEntity::kCurve;
        entity.color = 0xff0000ff;
        entity.size = 3;
        entity.ptArray = points;
        entity.author = author;
        m_view->getPaintBoard()->board().takeNewDrawMsg(from(kTeacherUid), entity);
    } else {
        WBTextData text;
        text.classid = kClassId;
        text.page = 4;
        text.color = 0xff0000ff;
        text.rect = points;
        text.fontSize = 400;
        text.text = QStringLiteral("Hi");
        text.author = author;
        m_view->getPaintBoard()->board().takeTextMsg(from(kTeacherUid), text);
    }
    // The message names page 4, counted from 1, which is page 3 on the board.
    QCOMPARE(board->board().pageUnits(3).size(), 1);
    if (!author.isEmpty()) {
        // Filed on its page as the member's, and the student stays where she is.
        QCOMPARE(board->board().pageUnits(3).first()->ownerId(), author);
        QCOMPARE(m_view->getCurrentPage(), shown);
        // Rules out that the view was on that page to begin with, in which case staying there
        // would prove nothing.
        QVERIFY(shown != 3);
        return;
    }
    QCOMPARE(m_view->getCurrentPage(), 3);
    // The page was still empty when it was turned to, so the turn came first and the unit after
    // it.
    QCOMPARE(unitsWhenTurned, 0);
    // The student's turn is its own: nothing goes to the class.
    QVERIFY(takeSent(301).isEmpty());
}

// One row fails on the class id and the other on the sender, with all else in order, so each shows
// its own check at work. The two have different warnings, which also tells which check refused the
// message.
void TestCoursewareView::drawMessagesOfOthersAreDropped_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("classId");
    QTest::addColumn<QString>("warning");
    QTest::newRow("another class")
        << kTeacherUid << QStringLiteral("other")
        << QStringLiteral("接到不是当前课堂画笔消息，msgClassID:other, currentClassID:%1").arg(kClassId);
    QTest::newRow("not a member") << QStringLiteral("x9") << kClassId
                                  << QStringLiteral("<WhiteBoard> 305 from x9 dropped: not a member of the class");
}

void TestCoursewareView::drawMessagesOfOthersAreDropped()
{
    QFETCH(QString, sender);
    QFETCH(QString, classId);
    QFETCH(QString, warning);
    makeView(true);
    loadPages(5);
    DrawUnitEntity entity;
    entity.classid = classId;
    entity.mtlid = kMid;
    entity.page = 3;
    entity.type = DrawUnitEntity::kCurve;
    entity.ptArray = {StrokeCodec::packPoint(QPoint(1000, 1000)), StrokeCodec::packPoint(QPoint(5000, 5000))};
    // More than a filter: the test fails when this exact warning does not come. It has to be set
    // before the call that logs it.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    m_view->getPaintBoard()->board().takeNewDrawMsg(from(sender), entity);
    QCOMPARE(m_view->getCurrentPage(), 0);
    // The entity names page 3, counted from 1, so this is where the stroke would have been filed.
    QVERIFY(m_view->getPaintBoard()->board().pageUnits(2).isEmpty());
}

void TestCoursewareView::pageTriggerGoesToTheClass()
{
    makeView(true);
    loadPages(5);
    m_view->gotoPage(1, true);
    // The page turn above is not part of the check.
    m_sent->clear();
    const QString trigger = QStringLiteral(R"({"am_page":2,"element":"p2-cat"})");
    m_view->slot_onWebTrigger(trigger);
    const QList<QJsonObject> sent = takeSent(702);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value(QLatin1String("sender")).toString(), kOwnUid);
    const QJsonObject data = sent.first().value(QLatin1String("data")).toObject();
    QCOMPARE(data.value(QLatin1String("classid")).toString(), kClassId);
    QCOMPARE(data.value(QLatin1String("mtlid")).toString(), kMid);
    QCOMPARE(data.value(QLatin1String("prePage")).toInt(), 0);
    // Page 1 counted from 0 is sent as 2.
    QCOMPARE(data.value(QLatin1String("toPage")).toInt(), 2);
    // The text from the page goes along unchanged, not parsed and written anew.
    QCOMPARE(data.value(QLatin1String("data")).toString(), trigger);
}

void TestCoursewareView::rosterGoneWithTheClass()
{
    makeView(true);
    loadPages(5);
    // The class's roster, in memory that the next class's roster takes once it is gone: a view still holding the
    // pointer would read that one.
    alignas(UserList) unsigned char memory[sizeof(UserList)];
    // Built by hand in the buffer so that its end can be chosen; for the same reason its
    // destructor is called by hand further down.
    auto *roster = new (memory) UserList;
    fillRoster(*roster, kOwnUid);
    m_view->setClassInfo(roster, kClassId);
    AnimationPaintBoard *board = m_view->getPaintBoard();
    // Opens a text box and leaves it open, so the roster goes while a text is still unfinished.
    board->slot_onBtnTextClicked();
    QTest::mouseClick(board, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    QVERIFY(board->textBox());

    // The class closes: the roster's holders are told (the session's rosterReleased, which the class window
    // connects to the view), then the roster goes.
    m_view->slot_releaseUserList();
    roster->~UserList();
    const QString intruder = QStringLiteral("x9");
    // Takes the same address as the old roster. It lists kOtherUid again, so a view that kept the
    // pointer would find a member there and take the stroke below, and the check for an empty page
    // would fail.
    auto *next = new (memory) UserList;
    fillClassRoster(*next, kTeacherUid, {intruder, kOtherUid}, intruder);
    m_sent->clear();

    // Nothing reaches the roster any more: members' drawing is not taken, nothing goes to the class in anyone's
    // name, and the open text is not placed.
    DrawUnitEntity entity;
    entity.classid = kClassId;
    entity.mtlid = kMid;
    entity.page = 1;
    entity.type = DrawUnitEntity::kCurve;
    entity.ptArray = {StrokeCodec::packPoint(QPoint(1000, 1000)), StrokeCodec::packPoint(QPoint(5000, 5000))};
    m_view->getPaintBoard()->board().takeNewDrawMsg(from(kOtherUid), entity);
    m_view->getPaintBoard()->board().takeUndo(from(kOtherUid), UndoDrawData {kClassId, 1});
    m_view->slot_receiveTurnToPageMsg(from(kTeacherUid), TurnToPageData {kClassId, kMid, 0, 3});
    // The text is typed only after the roster has gone. resetPaintTool() then has to close the box
    // without sending it.
    QTest::keyClicks(board->textBox()->findChild<QTextEdit *>(QStringLiteral("textEdit")), QStringLiteral("Hi"));
    board->resetPaintTool();
    m_view->on_btnUndo_clicked();
    m_view->on_btnErase_clicked();
    QVERIFY(!board->textBox());
    m_view->sendPageTurn(2);
    m_view->slot_onWebTrigger(QStringLiteral(R"({"am_page":2})"));
    // The user's own drawing is tried too: a whole stroke with press, move and release must leave
    // neither a unit on the page nor a message.
    board->slot_onBtnPenClicked(true);
    QTest::mousePress(board, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    QTest::mouseMove(board, QPoint(400, 260));
    QTest::mouseRelease(board, Qt::LeftButton, Qt::NoModifier, QPoint(400, 260));
    QVERIFY(board->board().pageUnits(0).isEmpty());
    QCOMPARE(m_view->getCurrentPage(), 0);
    QVERIFY2(m_sent->isEmpty(), qPrintable(m_sent->join(QLatin1Char('\n'))));

    // Then the window goes, the view with it.
    m_window.reset();
    m_view = nullptr;
    next->~UserList();
}

void TestCoursewareView::floodWritesBoundedLines()
{
    makeView(true);
    loadPages(5);
    // A hundred of each with a class id of 200,000 characters: the view's lines show a short excerpt of it, a few
    // a second per kind and sender and then a count (the test's clock stands still).
    const QString huge = QStringLiteral("5") + QString(200000, QLatin1Char('9'));
    DrawUnitEntity entity;
    entity.classid = huge;
    entity.page = 1;
    entity.type = DrawUnitEntity::kCurve;
    entity.ptArray = {StrokeCodec::packPoint(QPoint(1000, 1000)), StrokeCodec::packPoint(QPoint(5000, 5000))};
    ClassClickElement trigger;
    trigger.classid = huge;
    trigger.data = QStringLiteral("{}");
    ErasureData erase;
    erase.classid = huge;
    erase.toPage = 1;
    pelto::test::MessageCapture capture;
    for (int i = 0; i < 100; ++i) {
        m_view->getPaintBoard()->board().takeNewDrawMsg(from(kOtherUid), entity);
        m_view->slot_receiveClickElementMsg(from(kOtherUid), trigger);
        m_view->getPaintBoard()->board().takeErasure(from(kOtherUid), erase);
    }
    const QStringList lines = capture.messages();
    for (const QString &line : lines)
        QVERIFY2(line.size() < 1024, qPrintable(line.left(200)));
    // The 300 calls fall into three kinds from one sender, and the clock stands still, so they all
    // lie within one second. Each kind may write its full lines and one more for the count. The
    // lower bound of 3 makes sure that something was logged at all.
    QVERIFY2(lines.size() >= 3 && lines.size() <= 3 * (LogSummary::kFullLinesPerSecond + 1),
        qPrintable(lines.join(QLatin1Char('\n')).left(4000)));
}

// ---- loading --------------------------------------------------------------------------------

void TestCoursewareView::foundZipIsUsedWithoutRequest_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("http") << QStringLiteral("http");
    QTest::newRow("https") << QStringLiteral("https");
    QTest::newRow("proxy") << QStringLiteral("proxy");
}

// A zip counts as found when it lies under the local name of one of three addresses: the main one
// as http, as https, or in its proxy form. The zip has 12 pages and a matching MD5, so the page
// count shows that it was used.
void TestCoursewareView::foundZipIsUsedWithoutRequest()
{
    QFETCH(QString, form);
    const QByteArray zip = lessonZip(m_tmp.path(), 12);
    makeView(true, md5Hex(zip));
    QString url = m_server->url(QStringLiteral("/files/lesson.zip"));
    if (form == QLatin1String("http"))
        url.replace(QStringLiteral("https://"), QStringLiteral("http://"));
    else if (form == QLatin1String("proxy"))
        url = PdfMaterialLoader::getProxyUrl(url);
    QVERIFY(writeFile(localFilePathForUrl(url, downloadResourceDir()), zip));
    QSignalSpy unzipped(m_view, &AnimationCoursewareView::signal_unzipFinished);
    QSignalSpy pages(m_view, &AnimationCoursewareView::signal_returnPageNum);
    m_view->loadAnimationMaterial();
    QVERIFY(unzipped.wait(kWait));
    QCOMPARE(unzipped.first().first().toBool(), true);
    QCOMPARE(m_view->getPageCount(), 12);
    QCOMPARE(pages.last(), (QList<QVariant> {0, 12}));
    // The page that is loaded is the player's own index.html from the disk, not a file from the
    // package.
    QCOMPARE(page()->loaded, (QList<QUrl> {QUrl::fromLocalFile(animationIndexHtmlPath())}));
    QVERIFY(page()->widget()->isVisibleTo(m_view));
    // With a matching zip on the disk the server is not asked at all, not even to compare.
    QCOMPARE(m_server->requestCount(), 0);
}

void TestCoursewareView::packageFolder_data()
{
    QTest::addColumn<bool>("holdsAFile");
    QTest::addColumn<int>("unzips");
    QTest::addColumn<int>("pageCount");
    QTest::newRow("only . and ..: unzipped again") << false << 1 << 12;
    QTest::newRow("an unpacked package: used as it is") << true << 0 << 4;
}

void TestCoursewareView::packageFolder()
{
    QFETCH(bool, holdsAFile);
    QFETCH(int, unzips);
    QFETCH(int, pageCount);
    // The zip has 12 pages and the unpacked lesson 4, so the page count tells which of the two the
    // view took.
    const QByteArray zip = lessonZip(m_tmp.path(), 12);
    makeView(true);
    QVERIFY(
        writeFile(localFilePathForUrl(m_server->url(QStringLiteral("/files/lesson.zip")), downloadResourceDir()), zip));
    // The folder exists in both rows. In the first it holds nothing, and the bare folder must not
    // pass for an unpacked package.
    QVERIFY(QDir().mkpath(packageDir()));
    if (holdsAFile)
        QVERIFY(writeFile(packageDir() + QStringLiteral("/lesson.json"), lessonJson(4)));
    QSignalSpy unzipped(m_view, &AnimationCoursewareView::signal_unzipFinished);
    QSignalSpy pages(m_view, &AnimationCoursewareView::signal_returnPageNum);
    m_view->loadAnimationMaterial();
    // Waits for the page signal, since it comes in both rows, while the unzip signal stays out
    // when the package is used as it is.
    QTRY_COMPARE_WITH_TIMEOUT(pages.size(), 1, kWait);
    QCOMPARE(unzipped.size(), unzips);
    QCOMPARE(m_view->getPageCount(), pageCount);
}

void TestCoursewareView::materialIdNamingAnotherFolder_data()
{
    // The class record names the package's folder; "victim" is a folder beside the class folder.
    QTest::addColumn<QString>("mid");
    QTest::addColumn<bool>("victimHoldsAFile");
    // The id is joined to the class folder, so "../victim" would lead to the folder beside it. The
    // next row puts a lesson there, which must not be opened as an unpacked package either.
    QTest::newRow("dots to an empty folder") << "../victim" << false;
    QTest::newRow("dots to a folder with a lesson") << "../victim" << true;
    QTest::newRow("the class folder itself") << "" << false;
    QTest::newRow("dots alone") << ".." << false;
    QTest::newRow("a path below") << "701/inner" << false;
}

void TestCoursewareView::materialIdNamingAnotherFolder()
{
    QFETCH(QString, mid);
    QFETCH(bool, victimHoldsAFile);
    const QByteArray zip = lessonZip(m_tmp.path(), 12);
    makeView(true);
    m_view->setMaterialInfo(
        mid, {m_server->url(QStringLiteral("/files/lesson.zip")), QString(), QStringLiteral("Lesson"), QString()});
    // A good zip lies ready, so the refusal can come only from the id and not from a missing
    // package.
    QVERIFY(
        writeFile(localFilePathForUrl(m_server->url(QStringLiteral("/files/lesson.zip")), downloadResourceDir()), zip));
    const QString victim = QDir::cleanPath(animationClassDir() + QStringLiteral("/../victim"));
    QVERIFY(QDir().mkpath(victim));
    if (victimHoldsAFile)
        QVERIFY(writeFile(victim + QStringLiteral("/lesson.json"), lessonJson(4)));
    // Noted before loading and compared afterwards, so anything added to or removed from the class
    // folder shows.
    const QStringList classFolder = QDir(animationClassDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QSignalSpy unzipped(m_view, &AnimationCoursewareView::signal_unzipFinished);
    QSignalSpy fallBack(m_view, &AnimationCoursewareView::signal_switchMaterial);
    QSignalSpy pages(m_view, &AnimationCoursewareView::signal_returnPageNum);

    m_view->loadAnimationMaterial();
    // Refused at once, the way a package that does not unzip is: the class falls back to its other material.
    QCOMPARE(unzipped.size(), 1);
    QCOMPARE(unzipped.first().first().toBool(), false);
    QCOMPARE(fallBack.size(), 1);
    QCOMPARE(pages.size(), 0);
    QVERIFY(page()->loaded.isEmpty());
    // The folder must be as it was: nothing unpacked into it, and a lesson that was there not
    // removed.
    QCOMPARE(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        victimHoldsAFile ? QStringList {QStringLiteral("lesson.json")} : QStringList());
    QCOMPARE(QDir(animationClassDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), classFolder);
    QCOMPARE(m_server->requestCount(), 0);
    QVERIFY(QDir(victim).removeRecursively());
}

// Only an array under pages.items gives a count. Missing, unreadable and wrongly shaped lessons
// all end at 0 pages instead of stopping the load.
void TestCoursewareView::pageCountFromTheLesson_data()
{
    QTest::addColumn<QByteArray>("lesson");
    QTest::addColumn<int>("pageCount");
    QTest::newRow("12 items") << lessonJson(12) << 12;
    QTest::newRow("missing lesson.json") << QByteArray() << 0;
    QTest::newRow("not JSON") << QByteArray("{\"pages\":") << 0;
    QTest::newRow("items not an array") << QByteArray(R"({"pages":{"items":7}})") << 0;
}

void TestCoursewareView::pageCountFromTheLesson()
{
    QFETCH(QByteArray, lesson);
    QFETCH(int, pageCount);
    makeView(false);
    QVERIFY(QDir().mkpath(packageDir()));
    // The empty row writes no file and leaves only the folder, which is the case of a missing
    // lesson.json.
    if (!lesson.isEmpty())
        QVERIFY(writeFile(packageDir() + QStringLiteral("/lesson.json"), lesson));
    m_view->loadLocalCourseware();
    QCOMPARE(m_view->getPageCount(), pageCount);
    // The page still loads; with no pages every turn is ignored.
    QCOMPARE(page()->loaded.size(), 1);
    // Even page 0 is out of range when there are no pages.
    m_view->gotoPage(0, true);
    QCOMPARE(m_view->getCurrentPage(), 0);
}

void TestCoursewareView::caption()
{
    makeView(true);
    // Shown as a whole number and rounded, not cut off: 42.6 becomes 43.
    m_view->download()->setLoadingProgress(42.6);
    auto *label = m_window->findChild<QLabel *>(QStringLiteral("labelLoadingNum"));
    QVERIFY(label);
    QCOMPARE(label->text(),
        Translatelanguage::instance()->translate(QStringLiteral("downloadingMaterial"), 0) + QStringLiteral(" [43%]"));
}

// No answer is set on the server for these paths, so each attempt fails and the next address gets
// its turn. An empty back-up is skipped without a request. Supervision changes only the end: the
// same three requests are made, but the class is not told to switch its material.
void TestCoursewareView::attempts_data()
{
    QTest::addColumn<QString>("backupUrl");
    QTest::addColumn<bool>("supervision");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("switches");
    QTest::newRow("main, back-up, proxy")
        << QStringLiteral("/backup/lesson.zip") << false
        << QStringList {"/files/lesson.zip", "/backup/lesson.zip", "/proxy/files/lesson.zip"} << 1;
    QTest::newRow("empty back-up: straight to the proxy")
        << QString() << false << QStringList {"/files/lesson.zip", "/proxy/files/lesson.zip"} << 1;
    QTest::newRow("under supervision: no switch")
        << QStringLiteral("/backup/lesson.zip") << true
        << QStringList {"/files/lesson.zip", "/backup/lesson.zip", "/proxy/files/lesson.zip"} << 0;
}

void TestCoursewareView::attempts()
{
    QFETCH(QString, backupUrl);
    QFETCH(bool, supervision);
    QFETCH(QStringList, paths);
    QFETCH(int, switches);
    // Has to be set before the view is made and loads; cleanup() resets it, so the other rows run
    // without it.
    if (supervision)
        analysisSupervisionParameter(QStringLiteral("pelto://supervisionClass/?token=t&classId=50001"));
    makeView(true);
    QString mainUrl = m_server->url(QStringLiteral("/files/lesson.zip"));
    mainUrl.replace(QStringLiteral("https://"), QStringLiteral("http://"));
    QString backup = backupUrl.isEmpty() ? QString() : m_server->url(backupUrl);
    // The back-up is given as plain http too, and it also has to arrive over https;
    // requestedPaths() would mark it otherwise.
    backup.replace(QStringLiteral("https://"), QStringLiteral("http://"));
    m_view->setMaterialInfo(kMid, {mainUrl, backup, QStringLiteral("Lesson"), QString()});
    QSignalSpy switched(m_view, &AnimationCoursewareView::signal_switchMaterial);
    m_view->loadAnimationMaterial();
    // Waits for the loading widget's state and not for the switch signal, since that signal does
    // not come under supervision.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->getLoadingWidget()->state(), 1, kWait);
    QCOMPARE(requestedPaths(), paths);
    QCOMPARE(switched.size(), switches);
    QVERIFY(!m_view->download()->isStallTimerActive());
}

void TestCoursewareView::stalledProxyDoesNotSwitch()
{
    // A limit of one second, so moving the clock on by two seconds counts as a stall.
    configure(m_server->url(QStringLiteral("/proxy/")), QStringLiteral("1"));
    QByteArray body(200000, 'z');
    m_server->reply(QStringLiteral("/files/lesson.zip"), HttpCannedAnswer::file(body, Kind::Stall).delayed(200));
    m_server->reply(QStringLiteral("/proxy/files/lesson.zip"), HttpCannedAnswer::file(body, Kind::Stall).delayed(200));
    makeView(true);
    QSignalSpy switched(m_view, &AnimationCoursewareView::signal_switchMaterial);
    m_view->loadAnimationMaterial();
    // The download must have received something first, so that it is standing still afterwards and
    // has not just failed to start.
    QTRY_VERIFY_WITH_TIMEOUT(m_view->download()->lastBytesReceived() > 0, kWait);
    TestServices::clock().advance(2 * 1000);
    // Called directly, so the test does not wait for the timer. The stopped clock means that only
    // the advance above makes the time run out.
    m_view->download()->slot_checkDownloadding();
    // A stall goes straight to the proxy. The view has a back-up address as well, yet the paths at
    // the end show no request for it.
    QVERIFY(m_view->download()->isUsingProxy());
    // The retry counts its bytes from 0.
    QCOMPARE(m_view->download()->lastBytesReceived(), qint64(0));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->download()->lastBytesReceived() > 0, kWait);
    TestServices::clock().advance(2 * 1000);
    m_view->download()->slot_checkDownloadding();
    QCOMPARE(m_view->getLoadingWidget()->state(), 1);
    QVERIFY(!m_view->download()->isStallTimerActive());
    // Here the loading ends in the same state as in attempts(), but a proxy that stalls does not
    // make the class switch, unlike one that fails.
    QCOMPARE(switched.size(), 0);
    QCOMPARE(requestedPaths(), (QStringList {"/files/lesson.zip", "/proxy/files/lesson.zip"}));
}

void TestCoursewareView::md5Mismatch_data()
{
    QTest::addColumn<bool>("found");
    QTest::newRow("downloaded: the next attempt") << false;
    QTest::newRow("found: fetched anew") << true;
}

// The expected MD5 is that of the good zip. A wrong zip found on the disk is fetched again from
// the main address; a wrong one just downloaded leads to the back-up address. Either way the good
// zip with 12 pages must win over the other one with 3.
void TestCoursewareView::md5Mismatch()
{
    QFETCH(bool, found);
    // Both zips are written to the same file, one after the other; only the returned bytes are
    // kept, so that does no harm.
    const QByteArray tampered = lessonZip(m_tmp.path(), 3, "tampered");
    const QByteArray good = lessonZip(m_tmp.path(), 12);
    makeView(true, md5Hex(good));
    const QString foundPath
        = localFilePathForUrl(m_server->url(QStringLiteral("/files/lesson.zip")), downloadResourceDir());
    if (found) {
        QVERIFY(writeFile(foundPath, tampered));
        m_server->reply(QStringLiteral("/files/lesson.zip"), HttpCannedAnswer::file(good));
    } else {
        m_server->reply(QStringLiteral("/files/lesson.zip"), HttpCannedAnswer::file(tampered));
        m_server->reply(QStringLiteral("/backup/lesson.zip"), HttpCannedAnswer::file(good));
    }
    QSignalSpy unzipped(m_view, &AnimationCoursewareView::signal_unzipFinished);
    m_view->loadAnimationMaterial();
    QVERIFY(unzipped.wait(kWait));
    // One signal in all, so the zip with the wrong MD5 was never unpacked.
    QCOMPARE(unzipped.size(), 1);
    QCOMPARE(m_view->getPageCount(), 12);
    const QStringList expected
        = found ? QStringList {"/files/lesson.zip"} : QStringList {"/files/lesson.zip", "/backup/lesson.zip"};
    QCOMPARE(requestedPaths(), expected);
}

// Each row adds one entry that would reach outside the package folder: by a relative path, by an
// absolute one, and by a link through which later files could be written elsewhere.
void TestCoursewareView::refusedPackageWritesNothing_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("link");
    QTest::newRow("parent folder") << QByteArray("../x") << false;
    QTest::newRow("absolute") << QByteArray("/abs") << false;
    QTest::newRow("link") << QByteArray("images/up") << true;
}

void TestCoursewareView::refusedPackageWritesNothing()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, link);
    const QString zipPath = m_tmp.filePath(QStringLiteral("hostile.zip"));
    QFile::remove(zipPath);
    // The lesson comes first and is in order by itself. One bad entry is enough to refuse the
    // whole package, so this lesson must not be left on the disk either.
    QVERIFY(writeZip(zipPath, {{"lesson.json", lessonJson(2)}, {name, link ? "/etc" : "evil", link}}));
    QFile file(zipPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    makeView(true);
    m_server->reply(QStringLiteral("/files/lesson.zip"), HttpCannedAnswer::file(file.readAll()));
    QSignalSpy unzipped(m_view, &AnimationCoursewareView::signal_unzipFinished);
    QSignalSpy switched(m_view, &AnimationCoursewareView::signal_switchMaterial);
    m_view->loadAnimationMaterial();
    QVERIFY(unzipped.wait(kWait));
    QCOMPARE(unzipped.first().first().toBool(), false);
    QCOMPARE(switched.size(), 1);
    // Hidden entries are listed too, so a leftover working folder would show. Only the class
    // folder may be there, and the next check wants it empty.
    QCOMPARE(QDir(animationDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
        QStringList {QStringLiteral("class")});
    QVERIFY(QDir(animationClassDir())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                .isEmpty());
    // The place where "../x" would land when unpacked from the package's own folder, one level
    // below the class folder.
    QVERIFY(!QFileInfo::exists(QDir::cleanPath(animationClassDir() + QStringLiteral("/x"))));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/abs")));
}

void TestCoursewareView::brokenZipLeavesNoPackage()
{
    // The second entry's stored bytes change after the zip is written: its CRC no longer matches.
    const QString zipPath = m_tmp.filePath(QStringLiteral("broken.zip"));
    QFile::remove(zipPath);
    QVERIFY(writeZip(zipPath, {{"lesson.json", lessonJson(2)}, {"images/p1.png", "MARKER-picture-bytes"}}));
    QFile file(zipPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // The entries are stored uncompressed, so the marker stands in the zip as it was written.
    const int at = bytes.indexOf("MARKER");
    QVERIFY(at > 0);
    // One byte changes and the length stays the same, so the zip still opens and only the checksum
    // of this entry tells. The entry before it is sound, which makes this a package that fails
    // halfway through.
    bytes[at] = 'N';
    makeView(true);
    m_server->reply(QStringLiteral("/files/lesson.zip"), HttpCannedAnswer::file(bytes));
    QSignalSpy unzipped(m_view, &AnimationCoursewareView::signal_unzipFinished);
    QSignalSpy switched(m_view, &AnimationCoursewareView::signal_switchMaterial);
    m_view->loadAnimationMaterial();
    QVERIFY(unzipped.wait(kWait));
    QCOMPARE(unzipped.first().first().toBool(), false);
    QCOMPARE(switched.size(), 1);
    // The half that could be unpacked must not remain: a folder with a lesson.json in it would be
    // used as a finished package at the next load.
    QVERIFY(!QFileInfo::exists(packageDir()));
    QVERIFY(QDir(animationClassDir())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                .isEmpty());
}

void TestCoursewareView::unzipThreadEnds()
{
    const QByteArray zip = lessonZip(m_tmp.path(), 2);
    const QString foundPath
        = localFilePathForUrl(m_server->url(QStringLiteral("/files/lesson.zip")), downloadResourceDir());
    QVERIFY(writeFile(foundPath, zip));
    makeView(true);
    m_view->loadAnimationMaterial();
    // Fetched before the event loop runs again. A QPointer is needed, since the thread object is
    // deleted when the unzip is over.
    QPointer<QThread> thread = m_view->getUnzipThread();
    QVERIFY(thread);
    QSignalSpy unzipped(m_view, &AnimationCoursewareView::signal_unzipFinished);
    QVERIFY(unzipped.wait(kWait));
    // By the time the signal arrives the thread is already gone, and the view no longer points to
    // it.
    QVERIFY(thread.isNull());
    QVERIFY(!m_view->getUnzipThread());

    // A view destroyed during an unzip waits for its worker.
    QDir(packageDir()).removeRecursively();
    // The zip is still on the disk and the unpacked package was just removed, so this view has to
    // unzip again.
    makeView(true);
    m_view->loadAnimationMaterial();
    thread = m_view->getUnzipThread();
    QVERIFY(thread);
    m_window.reset();
    // Checked with no event loop in between, so the thread was ended and deleted inside the view's
    // destructor and not left for later.
    QVERIFY(thread.isNull());
}

PELTO_QTEST_MAIN(TestCoursewareView)
#include "tst_coursewareview.moc"
