// The H5 courseware view in the web engine with the project's player: a click on a page element reaches
// the class as a 702, and a student's player shows the page the teacher turns to.
#include "core/BuiltinSettings.h"
#include "core/Paths.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/TurnToPageData.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "tests/support/TestMain.h"
#include "tests/whiteboard/BoardFixture.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "whiteboard/AnimationWebEnginePage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

using namespace pelto::test;

namespace {

// Used both for the folder writeLesson() fills and for the id openView() gives the view; with two
// different values the view would not find the lesson.
const QString kMid = QStringLiteral("m7");
// An upper limit in milliseconds for each wait on the web engine. A wait ends as soon as its
// condition holds.
constexpr int kWait = 20000;

// Puts the player's page and script under the animation folder. QFile::copy() does not overwrite,
// so a copy that is already there is removed first.
bool copyPlayer()
{
    const QString target = animationDir() + QStringLiteral("/dist");
    QDir().mkpath(target);
    for (const char *name : {"index.html", "app.js"}) {
        const QString to = target + QLatin1Char('/') + QLatin1String(name);
        QFile::remove(to);
        if (!QFile::copy(QStringLiteral(PELTO_PLAYER_DIR "/") + QLatin1String(name), to))
            return false;
    }
    return true;
}

// Writes a lesson whose pages count from 1, each with a single element: page 1 has the title "Page
// 1" and the element p1-cat, which the click test looks up as element-p1-cat.
bool writeLesson(int pages)
{
    QJsonArray items;
    for (int i = 1; i <= pages; ++i) {
        items.append(
            QJsonObject {{QStringLiteral("id"), i}, {QStringLiteral("title"), QStringLiteral("Page %1").arg(i)},
                {QStringLiteral("elements"),
                    QJsonArray {QJsonObject {
                        {QStringLiteral("id"), QStringLiteral("p%1-cat").arg(i)}, {QStringLiteral("text"), "cat"}}}}});
    }
    const QString dir = animationClassDir() + QLatin1Char('/') + kMid;
    QDir().mkpath(dir);
    QFile file(dir + QStringLiteral("/lesson.json"));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(
               QJsonDocument(QJsonObject {{QStringLiteral("pages"), QJsonObject {{QStringLiteral("items"), items}}}})
                   .toJson())
        > 0;
}

} // namespace

// Runs the real player in the web engine and checks both directions: from a page element out to
// the class, and from a class message into the page. init() lays out player and lesson on the disk
// and catches outgoing messages in m_sent. openView() returns once the player is ready, and eval()
// then reads or drives the page by script.
class TestCoursewarePlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clickReachesTheClass();
    void studentFollowsTheTeachersPage();

private:
    void openView(bool student);
    QVariant eval(const QString &script);
    bool playerReady();

    QTemporaryDir m_tmp;
    // Owns the view, which is its child; m_view only points to it.
    std::unique_ptr<QWidget> m_window;
    AnimationCoursewareView *m_view = nullptr;
    UserList m_roster;
    // The class's outbox the boards are handed, as the session hands its own.
    ClassOutbox m_outbox = classOutbox();
    // Shared with the ChannelCapture, which fills it while the test reads it.
    std::shared_ptr<QStringList> m_sent;
};

void TestCoursewarePlayer::initTestCase()
{
    registerProtocolMetaTypes();
    QVERIFY(m_tmp.isValid());
    AnimationWebEnginePage::install();
}

void TestCoursewarePlayer::init()
{
    m_sent = std::make_shared<QStringList>();
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<ChannelCapture>(m_sent));
    QVERIFY(copyPlayer());
    QVERIFY(writeLesson(4));
}

void TestCoursewarePlayer::cleanup()
{
    // The view goes while the message sender still exists, and m_view is cleared next because it
    // pointed into this window.
    m_window.reset();
    m_view = nullptr;
    Singleton<SendAndReceiveMsg>::destroy();
    setBuiltinSettingsFileForTesting(QString());
    QDir(animationDir()).removeRecursively();
}

void TestCoursewarePlayer::openView(bool student)
{
    useRole(m_tmp.path(), student, student ? kOwnUid : kTeacherUid);
    fillRoster(m_roster, student ? kOwnUid : kTeacherUid);
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 500);
    m_view = new AnimationCoursewareView({}, !student, m_window.get());
    m_view->setGeometry(0, 0, 900, 500);
    m_view->setMaterialInfo(kMid, {QString(), QString(), QStringLiteral("Lesson"), QString()});
    m_view->setClassInfo(&m_roster, kClassId);
    m_view->setOutbox(&m_outbox);
    m_window->show();
    // Set up before loading starts, so the signal is not missed.
    QSignalSpy loaded(m_view->getWebPage(), &AnimationWebPage::loadFinished);
    m_view->loadLocalCourseware();
    QVERIFY(loaded.wait(kWait));
    QVERIFY(loaded.first().first().toBool());
    // A loaded document is not enough: the player's script still has to take in the lesson, which
    // shows when its status is no longer "loading".
    QVERIFY(QTest::qWaitFor([this] { return playerReady(); }, kWait));
}

// runJavaScript() answers later through its callback, so the event loop runs here until the answer
// is in. Without one the result is an invalid QVariant, which toBool() and toInt() read as false
// and 0.
QVariant TestCoursewarePlayer::eval(const QString &script)
{
    auto *page = static_cast<AnimationWebEnginePage *>(m_view->getWebPage());
    bool done = false;
    QVariant result;
    page->webView()->page()->runJavaScript(script, [&done, &result](const QVariant &value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&done] { return done; }, kWait))
        qWarning("the page did not answer: %s", qPrintable(script.left(80)));
    return result;
}

bool TestCoursewarePlayer::playerReady()
{
    return eval(QStringLiteral("document.getElementById('status').textContent !== 'loading'")).toBool();
}

void TestCoursewarePlayer::clickReachesTheClass()
{
    openView(false);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->isResourcesLoaded(), kWait);
    // Drops what opening the view has sent, so first() is the message from the click.
    m_sent->clear();
    eval(QStringLiteral("document.getElementById('element-p1-cat').click()"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_sent->isEmpty(), kWait);
    const QJsonObject envelope = envelopeOf(m_sent->first());
    QCOMPARE(envelope.value(QLatin1String("type")).toInt(), 702);
    const QJsonObject data = envelope.value(QLatin1String("data")).toObject();
    QCOMPARE(data.value(QLatin1String("classid")).toString(), kClassId);
    QCOMPARE(data.value(QLatin1String("toPage")).toInt(), 1);
    // The page's own text travels unchanged as a string inside the message.
    QCOMPARE(data.value(QLatin1String("data")).toString(), QStringLiteral(R"({"am_page":1,"element":"p1-cat"})"));
}

void TestCoursewarePlayer::studentFollowsTheTeachersPage()
{
    openView(true);
    QTRY_COMPARE_WITH_TIMEOUT(eval(QStringLiteral("window.playerState.page")).toInt(), 0, kWait);
    // The message counts pages from 1 and the player from 0: toPage 3 becomes page 2, titled "Page
    // 3".
    m_view->slot_receiveTurnToPageMsg(ImMsgInfo {kTeacherUid}, TurnToPageData {kClassId, kMid, 0, 3});
    QTRY_COMPARE_WITH_TIMEOUT(eval(QStringLiteral("window.playerState.page")).toInt(), 2, kWait);
    QCOMPARE(eval(QStringLiteral("document.getElementById('title').textContent")).toString(), QStringLiteral("Page 3"));
    // Another member does not turn the student's page.
    m_view->slot_receiveTurnToPageMsg(ImMsgInfo {kOtherUid}, TurnToPageData {kClassId, kMid, 0, 1});
    QCOMPARE(m_view->getCurrentPage(), 2);
}

PELTO_QTEST_MAIN(TestCoursewarePlayer)
#include "tst_coursewareplayer.moc"
