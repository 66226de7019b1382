// The class video between the teacher's player and the students' players: a transport that hands
// each side's classroom messages to the other through the dispatcher, a recording media engine, a
// scripted player back-end and a roster double for the teacher's class window.
#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "media/ClassVideoRoster.h"
#include "media/StudentVideoControlUtil.h"
#include "media/StudentVideoPlayerWidget.h"
#include "media/TeacherVideoPlayerWidget.h"
#include "media/VideoControlMessages.h"
#include "net/AppConfigData.h"
#include "net/HttpUtil.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/AudioOutput.h"
#include "protocol/dispatch/ClassOutbox.h"
#include "protocol/dispatch/MsgTransports.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "session/AppContext.h"
#include "session/GlobalCurrentUser.h"
#include "session/StudentCurrentUser.h"
#include "session/TeacherCurrentUser.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/FakeAVPlayerBackend.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/TranslatedText.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace pelto::test;

namespace {

// The dispatcher's member list and the roster are both built from these ids in init(). kStranger
// is left out of both, so a message from it has to be refused.
const QString kClassId = QStringLiteral("50150");
const QString kMid = QStringLiteral("701");
const QString kTeacher = QStringLiteral("9001");
const QString kMia = QStringLiteral("1001");
const QString kLeo = QStringLiteral("1002");
const QString kStranger = QStringLiteral("7777");

// The full record: small version, picture and sound file are all present. The id starts with a
// capital letter so that sources() can look it up in lower case. Tests compare the URLs as strings
// or map them to local paths; the media itself comes from the scripted back-end.
VideoMaterial zooVideo()
{
    return {QStringLiteral("V7012"), QStringLiteral("https://127.0.0.1:1/zoo.mp4"),
        QStringLiteral("https://127.0.0.1:1/zoo-small.mp4"), QStringLiteral("https://127.0.0.1:1/zoo.png"),
        QStringLiteral("At the zoo"), QStringLiteral("https://127.0.0.1:1/zoo.mp3")};
}

// The sparse counterpart: no small version, no picture and no sound file. It also serves as a
// video that belongs to the class but is not the one being played.
VideoMaterial songVideo()
{
    return {QStringLiteral("7013"), QStringLiteral("https://127.0.0.1:1/song.mp4"), QString(), QString(),
        QStringLiteral("Sing along"), QString()};
}

// Both videos belong to material kMid, so a message can name a video the class has while another
// one is open.
ClassInfoEntity classInfo()
{
    ClassInfoEntity info;
    info.class_id = kClassId;
    info.material.mid = kMid;
    info.material.videos = {zooVideo(), songVideo()};
    return info;
}

// Puts a non-empty downloaded copy of url into the resource folder (empty: a zero-length file).
QString putLocal(const QString &url, bool empty = false)
{
    // The path comes from the same localFilePathForUrl() that the tests use for their expected
    // files, so a copy made here is found under the name a player looks for. A null string is
    // returned if the file cannot be opened.
    QDir().mkpath(downloadResourceDir());
    const QString path = localFilePathForUrl(url, downloadResourceDir());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    if (!empty)
        file.write("media bytes the scripted back-end does not decode");
    return path;
}

// Fills the student's and the teacher's user record with the same id, so whichever of them is read
// names the same person. One process plays both sides here, and this switch decides which side it
// currently is. A fresh record is stored each time, so nothing but the id carries over.
void setCurrentUser(const QString &uid)
{
    StudentUserInfo s;
    s.id = uid;
    StudentCurrentUser::instance()->setUserInfo(s);
    TeacherUserInfo t;
    t.id = uid;
    TeacherCurrentUser::instance()->setUserInfo(t);
}

// The teacher's class window as the player sees it.
class RosterWindow : public QWidget, public ClassVideoRoster
{
public:
    // By default a student is present and able to play a local copy but has not answered yet. The
    // tests change single flags from there.
    struct Student
    {
        bool inChannel = true;
        bool capable = true;
        bool ready = false;
    };
    QMap<QString, Student> students;

    // A student outside the channel does not count, so someone absent can't block local playing.
    // An empty roster gives true.
    bool isAllStudentsCanPlayLocalVideo() override
    {
        for (const Student &s : qAsConst(students)) {
            if (s.inChannel && !s.capable)
                return false;
        }
        return true;
    }
    // Same rule as for capability: absent students are skipped. With Mia and Leo both in the
    // channel, one ready gives false and the second turns it to true.
    bool isAllStudentsReadyForPlaying() override
    {
        for (const Student &s : qAsConst(students)) {
            if (s.inChannel && !s.ready)
                return false;
        }
        return true;
    }
    // The teacher is a member without having an entry in students, so the teacher's id needs its
    // own comparison.
    bool isClassMember(const QString &uid) override { return uid == kTeacher || students.contains(uid); }
    // value() returns a default Student for an unknown uid without inserting it, so a stranger
    // reads as not ready and the map stays as it was.
    bool getVideoReadyForPlaying(const QString &uid) override { return students.value(uid).ready; }
    // The contains() check matters because operator[] would insert an unknown uid and so make a
    // stranger part of the class. waitingForReadies() checks that this doesn't happen.
    void setVideoReadyForPlaying(const QString &uid, bool ready) override
    {
        if (students.contains(uid))
            students[uid].ready = ready;
    }
    void resetAllStudentsVideoReadyStatus() override
    {
        for (Student &s : students)
            s.ready = false;
    }
    // Not part of the roster interface. The tests use it after a close to see that no ready mark
    // is left for the next video.
    bool anyReady() const
    {
        for (const Student &s : students) {
            if (s.ready)
                return true;
        }
        return false;
    }
};

// Keeps every classroom message sent, in order.
class QueueTransport final : public MsgTransports
{
public:
    // The queue is shared because the dispatcher takes ownership of the transport, while the
    // fixture goes on reading and emptying the list.
    explicit QueueTransport(std::shared_ptr<QStringList> queue)
        : m_queue(std::move(queue))
    { }
    void rtmSendChannelMessage(const QString &) override { }
    void rtmSendPeerMessage(const QString &, const QString &) override { }
    void imSendChannelMessage(const QString &, const QString &) override { }
    void imSendC2CMessage(const QString &, const QString &, int, const QString &) override { }
    // The one route that is recorded. The RTM and IM overrides swallow their text, and the other
    // MQTT ones only return 1 as this one does.
    int mqttSendChannelMsg(const QString &text) override
    {
        m_queue->append(text);
        return 1;
    }
    int mqttSendPeerMsg(const QString &, const QString &) override { return 1; }
    int mqttSendServerMsg(const QString &) override { return 1; }
    int mqttSendRtcChangeMsg(const QString &) override { return 1; }

private:
    std::shared_ptr<QStringList> m_queue;
};

// Text that isn't a JSON object yields an empty object, so later lookups give 0 or an empty string
// instead of failing.
QJsonObject envelopeOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Builds the data part of a message about the zoo video unless told otherwise. The video URL is
// deliberately one that no class record holds: a player that took its source from the message
// instead of the record would show the wrong file in sources().
QJsonObject videoPayload(
    int type, const QString &videoId = zooVideo().id, const QString &classId = kClassId, const QString &mid = kMid)
{
    ProtocolVideoControl p;
    p.type = type;
    p.classid = classId;
    p.mid = mid;
    p.videoid = videoId;
    p.video = QStringLiteral("https://127.0.0.1:1/elsewhere.mp4");
    return p.toJson();
}

// A 501 as another member's program sends it, through the dispatcher and its sender checks.
void receiveFrom(const QString &sender, const QJsonObject &data)
{
    // The counter outlives a single test, so no two messages built here carry the same uuid during
    // the whole run.
    static int s_uuid = 0;
    // src is 0 for the teacher and 1 for everyone else, the stranger included. The sender's id
    // therefore has to be checked as well to tell a student from an outsider.
    const QJsonObject o {{QStringLiteral("version"), 3}, {QStringLiteral("sequence"), 1}, {QStringLiteral("type"), 501},
        {QStringLiteral("src"), sender == kTeacher ? 0 : 1}, {QStringLiteral("sender"), sender},
        {QStringLiteral("uuid"), QStringLiteral("video-%1").arg(++s_uuid)}, {QStringLiteral("data"), data}};
    SendAndReceiveMsg::instance()->receiveMsg(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

} // namespace

// Both sides live in one process and share one dispatcher, one queue and one engine. Tests tell
// them apart by order: they take the queue or the microphone journal after one side has acted and
// before the other does. Leo has no program of his own, so his answers are always injected with
// receiveFrom(), while Mia's come from the real student code in m_mia.
class TestClassVideoControl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void timingDefaults();
    void allCapableTwoStudents();
    void waitingForReadies();
    void studentNotCapable();
    void teacherPlayFailureEndsThePlay();
    void studentStates_data();
    void studentStates();
    void studentIgnoresOtherClassAndVideo();
    void sources_data();
    void sources();
    void fallbackPlaysOnce();
    void commandsFromOthersDropped_data();
    void commandsFromOthersDropped();
    void teacherOfflineAndMicrophoneRule();
    void noClassNoSendsNoMicrophone();

private:
    // The engine's microphone switches since the last call ("on"/"off").
    QStringList takeMicrophone();
    // Returns whole envelopes, so callers can check the sender as well as the data. Taking empties
    // the queue, including messages of other types; a test that still wants a message delivered
    // has to append it again.
    QList<QJsonObject> take501();
    // Hands every queued message to the other side: the teacher's to the students, a student's to the teacher.
    void deliver();
    // What a class window hands its video players: the class's outbox over the test's dispatcher and the
    // engine's microphone switch.
    ClassVideoLink classLink() const;
    TeacherVideoPlayerWidget *openTeacherPlayer();
    StudentVideoPlayerWidget *studentInState(const QString &state);

    // Shared with the fake engines. Its journal lists the engine calls in order and is what
    // takeMicrophone() reads and clears.
    std::shared_ptr<FakeSdkScript> m_script;
    std::shared_ptr<QStringList> m_queue;
    // The lambdas are evaluated when they are called, not when the fixture is built. The sender id
    // therefore follows setCurrentUser(), which lets this one outbox speak for the teacher and for
    // Mia in turn.
    ClassOutbox m_outbox {{[] { return SendAndReceiveMsg::instance(); }, [] { return QString(kClassId); },
        [] { return GlobalCurrentUser::uid(); }}};
    // The players get this as a raw pointer, so it has to outlive them; cleanup() deletes the
    // windows first.
    std::unique_ptr<RosterWindow> m_roster;
    // Mia's side of the class. It opens and closes her player in response to the teacher's
    // messages.
    std::unique_ptr<StudentVideoControlUtil> m_mia;
    std::unique_ptr<ActionEventLogFiles> m_logs;
    // Texts of the message boxes the code tried to show, in order. The handler set in init() fills
    // it.
    QStringList m_boxes;
};

void TestClassVideoControl::init()
{
    // The services are process-wide, so leftovers of an earlier test are dropped before the fake
    // engine is registered. The factories have to be in place before AVSDK::init() and switchSDK()
    // ask for an engine.
    SdkMemory::reset();
    AVSDK::SDKGroup::clearEngineFactories();
    TestServices::reset<SDKProxy>();
    m_script = std::make_shared<FakeSdkScript>();
    FakeSdkEngine::registerFactories(m_script);
    AVSDK::init(QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})"));
    // Engine 1 is the one whose journal lines begin with "1:", as in the mixing line that
    // sources() expects.
    SDKProxy::instance()->switchSDK(1);
    // Has to be set before the first player is created, as each new AVPlayer should get a scripted
    // back-end instead of a real decoder.
    QtAV::AVPlayer::setBackendFactory([] { return std::make_unique<FakeAVPlayerBackend>(); });
    m_queue = std::make_shared<QStringList>();
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<QueueTransport>(m_queue));
    // The dispatcher checks senders against this list. It is separate from the roster below, so
    // both have to name the same two students.
    SendAndReceiveMsg::instance()->setClassMembers(kClassId, kTeacher, {kTeacher, kMia, kLeo});
    m_boxes.clear();
    // Answers each request at once with Ok and notes its text, so no box waits for a user and a
    // test can check what would have been shown.
    MessageBoxGate::setHandler([this](const MessageBoxGate::Request &r) {
        m_boxes << r.text;
        return QMessageBox::Ok;
    });
    AppContext::instance()->setAppConfig(AppConfigData());
    m_roster = std::make_unique<RosterWindow>();
    m_roster->students = {{kMia, {}}, {kLeo, {}}};
    m_mia = std::make_unique<StudentVideoControlUtil>();
    m_mia->setClassInfo(classInfo());
    m_mia->setClassLink(classLink());
    m_logs = std::make_unique<ActionEventLogFiles>();
    // Copies of the small version, the sound and the full-size version: the teacher's player is
    // opened with the full-size file, while Mia's picks the small one. sources() deletes these and
    // makes its own.
    putLocal(zooVideo().video_sm);
    putLocal(zooVideo().voice);
    putLocal(zooVideo().video);
    setCurrentUser(kTeacher);
    // Comes last so that engine calls made during the set-up don't count as the test's own.
    m_script->journal.clear();
}

void TestClassVideoControl::cleanup()
{
    // Mia's side goes first, while the dispatcher, the engine and the outbox it was linked to
    // still exist.
    m_mia.reset();
    // Catches players a test left open, for instance because a check failed and returned early.
    // Other top-level widgets, such as the roster window, don't match the casts and are left to
    // their owners.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (qobject_cast<TeacherVideoPlayerWidget *>(w) || qobject_cast<StudentVideoPlayerWidget *>(w))
            w->close();
    }
    // Closing only schedules the deletion. Sending the deferred deletes here destroys the players
    // now, before the roster they point to is released in the next step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_roster.reset();
    m_logs.reset();
    MessageBoxGate::setHandler({});
    SendAndReceiveMsg::instance()->setTransportsForTesting(nullptr);
    SendAndReceiveMsg::instance()->clearClassMembers();
    // Back to the default back-end, only after the last player is gone.
    QtAV::AVPlayer::setBackendFactory({});
    TestServices::reset<SDKProxy>();
    AVSDK::SDKGroup::clearEngineFactories();
    SdkMemory::reset();
    AppContext::instance()->resetClassState();
    // Copies left behind would let a later test find a local file it expects to be missing.
    QDir(downloadResourceDir()).removeRecursively();
}

QStringList TestClassVideoControl::takeMicrophone()
{
    QStringList out;
    for (const QString &line : qAsConst(m_script->journal)) {
        // Matches the end of the line because the journal puts the engine's number in front of the
        // call.
        if (line.endsWith(QLatin1String("enableLocalAudio(true)")))
            out << QStringLiteral("on");
        else if (line.endsWith(QLatin1String("enableLocalAudio(false)")))
            out << QStringLiteral("off");
    }
    // Drops the whole journal, not just the microphone lines. A test that looks for another engine
    // call, such as startAudioMixing, has to read the journal before calling this.
    m_script->journal.clear();
    return out;
}

QList<QJsonObject> TestClassVideoControl::take501()
{
    QList<QJsonObject> out;
    for (const QString &text : qAsConst(*m_queue)) {
        const QJsonObject e = envelopeOf(text);
        if (e.value(QStringLiteral("type")).toInt() == 501)
            out << e;
    }
    m_queue->clear();
    return out;
}

void TestClassVideoControl::deliver()
{
    // The queue is looked at again after each message, so answers produced on the way are
    // delivered too. After an announcement, 9001's message goes to Mia, her player opens and
    // queues a ready from 1001, and the next round hands that ready to the teacher.
    while (!m_queue->isEmpty()) {
        const QString text = m_queue->takeFirst();
        const QString sender = envelopeOf(text).value(QStringLiteral("sender")).toString();
        // The receiving side's program: its own messages would be dropped as echoes.
        setCurrentUser(sender == kTeacher ? kMia : kTeacher);
        SendAndReceiveMsg::instance()->receiveMsg(text);
    }
    // Tests act as the teacher between deliveries, so a click on the teacher's player is sent
    // under the teacher's id.
    setCurrentUser(kTeacher);
}

ClassVideoLink TestClassVideoControl::classLink() const
{
    // The outbox stays owned by the fixture; the link only points to it. Both sides switch the
    // same engine, so a journal line alone does not say whose microphone it was.
    return {&m_outbox, [](bool on) { SDKProxy::instance()->enableLocalAudio(on); }};
}

TeacherVideoPlayerWidget *TestClassVideoControl::openTeacherPlayer()
{
    auto *player = new TeacherVideoPlayerWidget();
    // The window and the link come before setVideoMaterial(), which already asks the roster what
    // the students can play and sends the announcement. Without the link nothing would be
    // announced, as noClassNoSendsNoMicrophone() shows.
    player->setClassWindow(m_roster.get());
    player->setClassLink(classLink());
    const VideoMaterial zoo = zooVideo();
    player->setVideoMaterial(classInfo(), zoo, localFilePathForUrl(zoo.video, downloadResourceDir()),
        localFilePathForUrl(zoo.voice, downloadResourceDir()), zoo.voice);
    // No owner is returned with the pointer: the player deletes itself after close(). Callers hold
    // it in a QPointer to see that happen.
    return player;
}

// Mia's player of the zoo video in one of the states "loading", "playing", "paused" (null for "none").
StudentVideoPlayerWidget *TestClassVideoControl::studentInState(const QString &state)
{
    // Stays Mia after the return, so whatever her player sends during the test carries her id.
    setCurrentUser(kMia);
    if (state == QLatin1String("none"))
        return nullptr;
    ProtocolVideoControl p;
    ProtocolVideoControl::fromJson(videoPayload(VideoControlMessages::VIDEO_INIT), p);
    // Calls the slot directly, past the dispatcher and its sender checks. The states are reached
    // as in class: "paused" takes INIT, then PLAY, then PAUSE.
    m_mia->slot_receiveVideoControl({kTeacher}, p);
    if (state != QLatin1String("loading")) {
        p.type = VideoControlMessages::VIDEO_PLAY;
        m_mia->slot_receiveVideoControl({kTeacher}, p);
    }
    if (state == QLatin1String("paused")) {
        p.type = VideoControlMessages::VIDEO_PAUSE;
        m_mia->slot_receiveVideoControl({kTeacher}, p);
    }
    // The ready message and the microphone switches of the way here are dropped, so the test sees
    // only what its own command causes.
    m_queue->clear();
    m_script->journal.clear();
    return m_mia->playerWidget();
}

void TestClassVideoControl::timingDefaults()
{
    // Other tests call the timers' handlers by hand and let no time pass, so the real durations
    // are pinned here: five ticks of 1000 ms make the teacher wait at most about five seconds.
    QCOMPARE(TeacherVideoPlayerWidget::kLoadingTicks, 5);
    QPointer<TeacherVideoPlayerWidget> teacher = openTeacherPlayer();
    QCOMPARE(teacher->loadingTimer()->interval(), 1000);
    QVERIFY(teacher->loadingTimer()->isActive());
    QCOMPARE(teacher->playAloneTimer()->interval(), 200);
    QVERIFY(teacher->playAloneTimer()->isSingleShot());
    QVERIFY(teacher->waitDialog() != nullptr);
    // The dialog counts the same ticks, so its maximum has to match kLoadingTicks.
    QCOMPARE(teacher->waitDialog()->maximum(), 5);
    // Brings the announcement to Mia, which opens her player and arms its fallback timer.
    deliver();
    StudentVideoPlayerWidget *student = m_mia->playerWidget();
    QVERIFY(student != nullptr);
    QCOMPARE(student->fallbackTimer()->interval(), 4000);
    QVERIFY(student->fallbackTimer()->isSingleShot());
    QVERIFY(student->fallbackTimer()->isActive());
}

void TestClassVideoControl::allCapableTwoStudents()
{
    QSignalSpy playing(SignalQueueMgr::instance(), &SignalQueueMgr::signal_playingVideo);
    QPointer<TeacherVideoPlayerWidget> teacher = openTeacherPlayer();
    QVERIFY(teacher->allStudentsCanPlayLocalVideo());
    QVERIFY(teacher->controlUtil()->isOnlyLocalhasVoice());

    // The announcement carries the class record's fields.
    QList<QJsonObject> sent = take501();
    QCOMPARE(sent.size(), 1);
    const QJsonObject init = sent.first().value(QStringLiteral("data")).toObject();
    const VideoMaterial zoo = zooVideo();
    QCOMPARE(init.value(QStringLiteral("type")).toInt(), 5);
    QCOMPARE(init.value(QStringLiteral("classid")).toString(), kClassId);
    QCOMPARE(init.value(QStringLiteral("mid")).toString(), kMid);
    QCOMPARE(init.value(QStringLiteral("videoid")).toString(), zoo.id);
    QCOMPARE(init.value(QStringLiteral("video")).toString(), zoo.video);
    QCOMPARE(init.value(QStringLiteral("voice")).toString(), zoo.voice);
    QCOMPARE(init.value(QStringLiteral("name")).toString(), zoo.name);
    QCOMPARE(sent.first().value(QStringLiteral("sender")).toString(), kTeacher);

    // Mia's program opens the video and answers; Leo's answer follows.
    m_queue->append(QString::fromUtf8(QJsonDocument(sent.first()).toJson(QJsonDocument::Compact)));
    deliver();
    QPointer<StudentVideoPlayerWidget> mia = m_mia->playerWidget();
    QVERIFY(mia != nullptr && mia->isVisible());
    QVERIFY(m_roster->students.value(kMia).ready);
    // One of two students is ready, so the teacher's player keeps waiting and no play has been
    // sent.
    QVERIFY(!teacher->controlUtil()->isPlaying());
    QVERIFY(take501().isEmpty());
    // Leo's ready completes the class and starts the play within this call, without waiting for
    // the loading ticks.
    receiveFrom(kLeo, videoPayload(VideoControlMessages::VIDEO_STUDENT_READY));

    sent = take501();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value(QStringLiteral("data")).toObject().value(QStringLiteral("type")).toInt(), 1);
    QVERIFY(teacher->controlUtil()->isPlaying());
    QVERIFY(!teacher->loadingTimer()->isActive());
    QVERIFY(teacher->waitDialog() == nullptr);
    // This switch is the teacher's, since the play has not been delivered to Mia yet. Taking it
    // here keeps hers apart in the next step.
    QCOMPARE(takeMicrophone(), QStringList {QStringLiteral("off")});
    QCOMPARE(playing.size(), 1);
    QCOMPARE(playing.takeFirst().at(0).toBool(), true);

    // The play reaches Mia: her player plays, her microphone goes off, the fallback is disarmed.
    m_queue->append(QString::fromUtf8(QJsonDocument(sent.first()).toJson(QJsonDocument::Compact)));
    deliver();
    QVERIFY(mia->isPlaying() && !mia->isPaused());
    QVERIFY(!mia->fallbackTimer()->isActive());
    QCOMPARE(takeMicrophone(), QStringList {QStringLiteral("off")});
    playing.clear();

    // Pause and resume follow the teacher, each side's microphone with them.
    teacher->on_btnPlayPause_clicked();
    // Looks at the message without taking it, because deliver() still has to carry it to Mia.
    QCOMPARE(m_queue->size(), 1);
    QCOMPARE(
        envelopeOf(m_queue->first()).value(QStringLiteral("data")).toObject().value(QStringLiteral("type")).toInt(), 2);
    QCOMPARE(takeMicrophone(), QStringList {QStringLiteral("on")});
    QCOMPARE(playing.size(), 1);
    QCOMPARE(playing.takeFirst().at(0).toBool(), false);
    deliver();
    QVERIFY(mia->isPaused());
    QCOMPARE(takeMicrophone(), QStringList {QStringLiteral("on")});
    teacher->on_btnPlayPause_clicked();
    deliver();
    QVERIFY(mia->isPlaying() && !mia->isPaused());
    // Nothing was taken between the click and the delivery, so both switches are in the journal:
    // the teacher's first, then Mia's.
    QCOMPARE(takeMicrophone(), (QStringList {QStringLiteral("off"), QStringLiteral("off")}));
    playing.clear();

    // Closing while playing: one finish, one event of operation 4, the microphone back, no ready left.
    const QString videoPath = localFilePathForUrl(zoo.video, downloadResourceDir());
    teacher->close();
    sent.clear();
    // Reads all queued messages whatever their type, so a size of one also rules out messages
    // other than the finish. The queue is left full for the delivery below.
    for (const QString &text : qAsConst(*m_queue))
        sent << envelopeOf(text);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value(QStringLiteral("data")).toObject().value(QStringLiteral("type")).toInt(), 4);
    QCOMPARE(takeMicrophone(), QStringList {QStringLiteral("on")});
    QCOMPARE(playing.size(), 1);
    QVERIFY(!m_roster->anyReady());
    const QString finishedEvent = QStringLiteral(
        R"("event_id":263,"event_name":"play_video","attribute":{"room":"%1","operation":4,"file_path":"%2"})")
                                      .arg(kClassId, videoPath);
    // A count of one guards against the event being logged twice, for example once for stopping
    // and again for closing.
    QCOMPARE(m_logs->eventBodies().count(finishedEvent), 1);
    deliver();
    // The close has only scheduled both deletions; this carries them out so that the QPointers can
    // be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(mia.isNull());
    QVERIFY(teacher.isNull());
    QVERIFY(m_mia->playerWidget() == nullptr);
    // Mia's own switch. The teacher's was already taken after the close.
    QCOMPARE(takeMicrophone(), QStringList {QStringLiteral("on")});
}

void TestClassVideoControl::waitingForReadies()
{
    MessageCapture log;
    QPointer<TeacherVideoPlayerWidget> teacher = openTeacherPlayer();
    // The announcement is thrown away, so Mia's program never opens a player and her ready comes
    // only from the calls below.
    m_queue->clear();
    receiveFrom(kMia, videoPayload(VideoControlMessages::VIDEO_STUDENT_READY));
    // Refused by the roster check: the uid is logged and no entry appears for it.
    receiveFrom(kStranger, videoPayload(VideoControlMessages::VIDEO_STUDENT_READY));
    QVERIFY(log.contains(QStringLiteral("7777 is not a class member.")));
    QVERIFY(!m_roster->students.contains(kStranger));
    // A repeated ready is reported and must not stand in for Leo's missing one.
    receiveFrom(kMia, videoPayload(VideoControlMessages::VIDEO_STUDENT_READY));
    QVERIFY(log.hasMessage(QtCriticalMsg, QStringLiteral("uid:1001 is already ready for playing")));

    // Calls the handler for ticks 1 to 4, which leaves the dialog at 4 and the class still
    // waiting. The fifth call, after the checks, reaches kLoadingTicks and starts the play without
    // Leo.
    for (int tick = 1; tick < TeacherVideoPlayerWidget::kLoadingTicks; ++tick)
        teacher->onLoadingTimerTimeout();
    QCOMPARE(teacher->waitDialog()->value(), 4);
    QVERIFY(take501().isEmpty());
    teacher->onLoadingTimerTimeout();
    QList<QJsonObject> sent = take501();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value(QStringLiteral("data")).toObject().value(QStringLiteral("type")).toInt(), 1);
    QVERIFY(!teacher->loadingTimer()->isActive());

    // Leo's late answer completes the class but starts nothing twice.
    receiveFrom(kLeo, videoPayload(VideoControlMessages::VIDEO_STUDENT_READY));
    QVERIFY(take501().isEmpty());
    QVERIFY(teacher->controlUtil()->isPlaying() && !teacher->controlUtil()->isPaused());
    // One switch for the whole test: neither the last tick nor Leo's late ready may turn the
    // microphone off a second time.
    QCOMPARE(takeMicrophone(), QStringList {QStringLiteral("off")});
}

void TestClassVideoControl::studentNotCapable()
{
    MessageCapture log;
    // Has to be set before the player opens, because opening is when the roster is asked.
    m_roster->students[kLeo].capable = false;
    QSignalSpy playing(SignalQueueMgr::instance(), &SignalQueueMgr::signal_playingVideo);
    QPointer<TeacherVideoPlayerWidget> teacher = openTeacherPlayer();
    QVERIFY(!teacher->allStudentsCanPlayLocalVideo());
    QVERIFY(!teacher->controlUtil()->isOnlyLocalhasVoice());
    // With one student unable to play a local copy there is nobody to wait for. The short
    // single-shot timer starts the teacher's play instead, and no announcement goes out.
    QVERIFY(teacher->waitDialog() == nullptr);
    QVERIFY(teacher->playAloneTimer()->isActive());
    QVERIFY(take501().isEmpty());

    // Counts the log lines the capture calls leave. Each of the four steps below adds one: play,
    // pause, resume and close.
    const auto captures = [&log] { return log.messages().count(QStringLiteral("unimpl")); };
    teacher->on_btnPlayPause_clicked(); // what the delay's end calls
    QVERIFY(teacher->controlUtil()->isPlaying());
    QCOMPARE(captures(), 1);
    QVERIFY(log.contains(QStringLiteral("<VideoCapture> canAllStudentsPlayLocalVideo is false")));
    teacher->on_btnPlayPause_clicked();
    QCOMPARE(captures(), 2);
    teacher->on_btnPlayPause_clicked();
    QCOMPARE(captures(), 3);
    QCOMPARE(log.messages().count(QStringLiteral("<VideoCapture> canAllStudentsPlayLocalVideo is false")), 2);
    teacher->close();
    QCOMPARE(captures(), 4);
    QCOMPARE(log.messages().count(QStringLiteral("canAllStudentsPlayLocalVideo is false")), 2);
    // In this mode the students get no commands, the microphone is left alone and no playing
    // signal is sent.
    QVERIFY(take501().isEmpty());
    QVERIFY(takeMicrophone().isEmpty());
    QCOMPARE(playing.size(), 0);
}

void TestClassVideoControl::teacherPlayFailureEndsThePlay()
{
    // Both students ready, the teacher's copy plays; then its player stops on an error two seconds in.
    QPointer<TeacherVideoPlayerWidget> teacher = openTeacherPlayer();
    // Discards the announcement, so Mia's program doesn't answer and the two injected readies are
    // the only ones.
    take501();
    receiveFrom(kMia, videoPayload(VideoControlMessages::VIDEO_STUDENT_READY));
    receiveFrom(kLeo, videoPayload(VideoControlMessages::VIDEO_STUDENT_READY));
    QVERIFY(teacher->controlUtil()->isPlaying());
    // Clears away the play message and, below, the microphone switch-off, so what remains
    // afterwards was caused by the error.
    take501();
    takeMicrophone();
    // The scripted back-end is reached through the player itself, which makes the error arrive the
    // way a real one would.
    auto *backend = qobject_cast<FakeAVPlayerBackend *>(teacher->player()->backend());
    QVERIFY(backend);
    backend->advance(2000);
    backend->failWith(QtAV::AVError::OpenError, QStringLiteral("Internal data stream error."));

    // The students' copies end with the teacher's, the teacher's microphone comes back, the window goes,
    // and the teacher reads why.
    const QList<QJsonObject> sent = take501();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value(QStringLiteral("data")).toObject().value(QStringLiteral("type")).toInt(),
        int(VideoControlMessages::VIDEO_FINISHED));
    QCOMPARE(takeMicrophone(), QStringList {QStringLiteral("on")});
    QCOMPARE(m_boxes, QStringList {translated("cannotplayvideo")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(teacher.isNull());
}

void TestClassVideoControl::studentStates_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("newPlayer");

    const int init = VideoControlMessages::VIDEO_INIT;
    const int play = VideoControlMessages::VIDEO_PLAY;
    const int pause = VideoControlMessages::VIDEO_PAUSE;
    const int resume = VideoControlMessages::VIDEO_RESUME;
    const int finished = VideoControlMessages::VIDEO_FINISHED;
    const QString none = QStringLiteral("none");
    const QString loading = QStringLiteral("loading");
    const QString playing = QStringLiteral("playing");
    const QString paused = QStringLiteral("paused");
    // Each row is a state, each column the state after one command. A command that doesn't fit
    // leaves things as they are: PAUSE while loading stays loading, and PLAY while paused stays
    // paused. INIT always gives a loading player and FINISHED always gives none.
    const QList<QPair<QString, QList<QString>>> table {
        // after INIT, PLAY, PAUSE, RESUME, FINISHED
        {none, {loading, none, none, none, none}},
        {loading, {loading, playing, loading, loading, none}},
        {playing, {loading, playing, paused, playing, none}},
        {paused, {loading, paused, paused, playing, none}},
    };
    // The order has to match the columns of the table, since both are read with the same index.
    // Four states and five commands give 20 rows.
    const QList<int> commands {init, play, pause, resume, finished};
    for (const auto &row : table) {
        for (int i = 0; i < commands.size(); ++i) {
            const QString name = row.first + QLatin1Char(' ') + VideoControlMessages::typeName(commands.at(i));
            QTest::newRow(qPrintable(name))
                << row.first << commands.at(i) << row.second.at(i) << (commands.at(i) == init);
        }
    }
}

void TestClassVideoControl::studentStates()
{
    QFETCH(QString, state);
    QFETCH(int, command);
    QFETCH(QString, after);
    QFETCH(bool, newPlayer);

    // Null for "none". Otherwise it shows whether the old player survived the command.
    QPointer<StudentVideoPlayerWidget> before = studentInState(state);
    const bool mutedBefore = state == QLatin1String("playing");
    ProtocolVideoControl p;
    ProtocolVideoControl::fromJson(videoPayload(command), p);
    m_mia->slot_receiveVideoControl({kTeacher}, p);
    // A player that was closed is deleted here, so before turns null if the command replaced or
    // ended it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    StudentVideoPlayerWidget *now = m_mia->playerWidget();
    // A paused player still reports isPlaying(), so not playing means loading, and isPaused() is
    // asked only after that.
    const QString stateNow = now == nullptr ? QStringLiteral("none")
        : !now->isPlaying()                 ? QStringLiteral("loading")
        : now->isPaused()                   ? QStringLiteral("paused")
                                            : QStringLiteral("playing");
    QCOMPARE(stateNow, after);
    if (newPlayer) {
        // INIT replaces even a player that shows the same video; the old one is never reused.
        QVERIFY(before.isNull());
        QCOMPARE(take501().size(), 1); // the new player's ready
    } else {
        QVERIFY(take501().isEmpty());
        if (after != QLatin1String("none"))
            QCOMPARE(now, before.data());
    }
    // The microphone is off exactly while the video plays; every change of that is sent to the engine.
    const bool mutedAfter = after == QLatin1String("playing");
    const QStringList mic = takeMicrophone();
    // Example: playing plus PAUSE goes from muted to not muted and expects one "on", while paused
    // plus FINISHED was not muted before either and expects no call at all.
    if (mutedBefore == mutedAfter)
        QVERIFY2(mic.isEmpty(), qPrintable(mic.join(QLatin1Char(','))));
    else
        QCOMPARE(mic, QStringList {mutedAfter ? QStringLiteral("off") : QStringLiteral("on")});
}

void TestClassVideoControl::studentIgnoresOtherClassAndVideo()
{
    MessageCapture log;
    QPointer<StudentVideoPlayerWidget> player = studentInState(QStringLiteral("playing"));
    ProtocolVideoControl p;
    // Only the class id differs from a valid pause, so the rejection can only come from that
    // check.
    ProtocolVideoControl::fromJson(
        videoPayload(VideoControlMessages::VIDEO_PAUSE, zooVideo().id, QStringLiteral("50151")), p);
    m_mia->slot_receiveVideoControl({kTeacher}, p);
    QVERIFY(log.hasMessage(QtCriticalMsg, QStringLiteral("different class id, recv:50151, self:50150")));
    QVERIFY(player->isPlaying() && !player->isPaused());

    // The song is in Mia's class record, yet it isn't what her player shows, so its finish must
    // not close the zoo video.
    ProtocolVideoControl::fromJson(videoPayload(VideoControlMessages::VIDEO_FINISHED, songVideo().id), p);
    m_mia->slot_receiveVideoControl({kTeacher}, p);
    QVERIFY(log.hasMessage(QtCriticalMsg, QStringLiteral("different video id, not this video")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!player.isNull() && player->isVisible());
    QCOMPARE(m_mia->playerWidget(), player.data());
    QVERIFY(takeMicrophone().isEmpty());

    // An announcement of a video this class does not have: the open player closes, no new one, no ready.
    ProtocolVideoControl::fromJson(videoPayload(VideoControlMessages::VIDEO_INIT, QStringLiteral("9999")), p);
    m_mia->slot_receiveVideoControl({kTeacher}, p);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(player.isNull());
    QVERIFY(m_mia->playerWidget() == nullptr);
    QVERIFY(take501().isEmpty());
    // The closed player had been playing, so its microphone mute is lifted even though no new
    // player follows.
    QCOMPARE(takeMicrophone(), QStringList {QStringLiteral("on")});
    QVERIFY(log.hasMessage(QtCriticalMsg, QStringLiteral("findMatchedVideoUrl failed")));
    // With no player left, a play is only logged; it neither opens one nor touches the microphone.
    ProtocolVideoControl::fromJson(videoPayload(VideoControlMessages::VIDEO_PLAY, QStringLiteral("9999")), p);
    m_mia->slot_receiveVideoControl({kTeacher}, p);
    QVERIFY(log.hasMessage(QtCriticalMsg, QStringLiteral("playerWidget is empty")));
    QVERIFY(takeMicrophone().isEmpty());
}

void TestClassVideoControl::sources_data()
{
    QTest::addColumn<VideoMaterial>("material");
    QTest::addColumn<QString>("videoId"); // as the teacher's message names it
    QTest::addColumn<QString>("mid");
    QTest::addColumn<QStringList>("localCopies"); // URLs with a non-empty copy; "empty:" + URL a zero-length one
    QTest::addColumn<QString>("mixingSetting");
    QTest::addColumn<QString>("expectedFile"); // "local:" + URL, or the URL streamed, or "" for no player
    QTest::addColumn<bool>("mixes");

    const VideoMaterial zoo = zooVideo();
    // The same record without its small version, the case in which the full-size file is used.
    VideoMaterial noSmall = zoo;
    noSmall.video_sm.clear();
    const QString sm = zoo.video_sm;
    QTest::newRow("small copy and sound: mixed")
        << zoo << zoo.id << kMid << QStringList {sm, zoo.voice} << QString() << QStringLiteral("local:") + sm << true;
    // The message says "v7012" and the record "V7012"; they still match.
    QTest::newRow("id matched ignoring case") << zoo << zoo.id.toLower() << kMid << QStringList {sm, zoo.voice}
                                              << QStringLiteral("1") << QStringLiteral("local:") + sm << true;
    QTest::newRow("mixing switched off") << zoo << zoo.id << kMid << QStringList {sm, zoo.voice} << QStringLiteral("0")
                                         << QStringLiteral("local:") + sm << false;
    QTest::newRow("sound not downloaded")
        << zoo << zoo.id << kMid << QStringList {sm} << QString() << QStringLiteral("local:") + sm << false;
    // A full-size copy doesn't replace a small one that is missing: the small version is streamed,
    // and the sound isn't mixed although it is on disk.
    QTest::newRow("full-size copy only: small one streams")
        << zoo << zoo.id << kMid << QStringList {zoo.video, zoo.voice} << QString() << sm << false;
    // A zero-length file counts as not downloaded.
    QTest::newRow("empty copy streams") << zoo << zoo.id << kMid
                                        << QStringList {QStringLiteral("empty:") + sm, zoo.voice} << QString() << sm
                                        << false;
    QTest::newRow("no small version: full size local")
        << noSmall << zoo.id << kMid << QStringList {zoo.video, zoo.voice} << QString()
        << QStringLiteral("local:") + zoo.video << true;
    QTest::newRow("no small version: full size streams")
        << noSmall << zoo.id << kMid << QStringList {} << QString() << zoo.video << false;
    // Plays from the local copy, but without a sound file there is nothing to mix.
    QTest::newRow("video without sound file")
        << songVideo() << songVideo().id << kMid << QStringList {songVideo().video} << QString()
        << QStringLiteral("local:") + songVideo().video << false;
    // The video id is right but the material is 702 instead of 701, so no player opens although
    // both copies exist.
    QTest::newRow("another material") << zoo << zoo.id << QStringLiteral("702") << QStringList {sm, zoo.voice}
                                      << QString() << QString() << false;
}

void TestClassVideoControl::sources()
{
    QFETCH(VideoMaterial, material);
    QFETCH(QString, videoId);
    QFETCH(QString, mid);
    QFETCH(QStringList, localCopies);
    QFETCH(QString, mixingSetting);
    QFETCH(QString, expectedFile);
    QFETCH(bool, mixes);

    // Removes the copies init() made, so exactly those named by the row exist.
    QDir(downloadResourceDir()).removeRecursively();
    for (const QString &copy : localCopies) {
        if (copy.startsWith(QLatin1String("empty:")))
            putLocal(copy.mid(6), true);
        else
            putLocal(copy);
    }
    AppConfigData config;
    config.video_play_audiomixing = mixingSetting;
    // Config and class info have to be in place before the announcement, because that is when the
    // player picks its source and decides about mixing.
    AppContext::instance()->setAppConfig(config);
    ClassInfoEntity info = classInfo();
    // The material comes second, so the lookup has to go by id and not take the first entry.
    info.material.videos = {songVideo(), material};
    m_mia->setClassInfo(info);
    setCurrentUser(kMia);

    ProtocolVideoControl p;
    ProtocolVideoControl::fromJson(videoPayload(VideoControlMessages::VIDEO_INIT, videoId, kClassId, mid), p);
    m_mia->slot_receiveVideoControl({kTeacher}, p);
    StudentVideoPlayerWidget *player = m_mia->playerWidget();
    if (expectedFile.isEmpty()) {
        QVERIFY(player == nullptr);
        // No player also means no ready, so the teacher isn't told that Mia can play.
        QVERIFY(take501().isEmpty());
        return;
    }
    QVERIFY(player != nullptr);
    const QString file = expectedFile.startsWith(QLatin1String("local:"))
        ? localFilePathForUrl(expectedFile.mid(6), downloadResourceDir())
        : expectedFile;
    QCOMPARE(player->player()->file(), file);
    QCOMPARE(player->mixesAudio(), mixes);
    // A streaming player reports ready just like one with a local copy.
    QCOMPARE(take501().size(), 1);

    // Mixed: the engine mixes the sound file for Mia alone and the player's own sound stays off.
    if (!expectedFile.startsWith(QLatin1String("local:")))
        return;
    player->onPlay();
    const QString mixing
        = QStringLiteral("1:startAudioMixing(%1,true)").arg(localFilePathForUrl(material.voice, downloadResourceDir()));
    // Checked in both directions: rows that don't mix must not have this call in the journal.
    QCOMPARE(m_script->journal.contains(mixing), mixes);
    QVERIFY(player->player()->audio() != nullptr);
    // If the sound file is mixed and the player isn't muted, Mia would hear the sound twice;
    // without mixing the player is the only source and has to stay audible.
    QCOMPARE(player->player()->audio()->isMute(), mixes);
}

void TestClassVideoControl::fallbackPlaysOnce()
{
    MessageCapture log;
    QPointer<StudentVideoPlayerWidget> player = studentInState(QStringLiteral("loading"));
    QVERIFY(player->fallbackTimer()->isActive());
    player->slot_timer_on_no_video_play_msg(); // what the timer's end calls
    QVERIFY(player->isPlaying() && !player->isPaused());
    // The fallback sets the same flag a real play message does, which is how the late message is
    // recognised below.
    QVERIFY(player->didVideoPlayMsgReceived());
    QCOMPARE(takeMicrophone(), QStringList {QStringLiteral("off")});

    ProtocolVideoControl p;
    ProtocolVideoControl::fromJson(videoPayload(VideoControlMessages::VIDEO_PLAY), p);
    // The teacher's play arriving after the fallback is logged and changes nothing: no restart and
    // no second microphone switch.
    m_mia->slot_receiveVideoControl({kTeacher}, p);
    QVERIFY(log.hasMessage(QtCriticalMsg, QStringLiteral("onplay:didVideoPlayMsgReceived is already true")));
    QVERIFY(player->isPlaying() && !player->isPaused());
    QVERIFY(takeMicrophone().isEmpty());
}

void TestClassVideoControl::commandsFromOthersDropped_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("command");
    // Two senders and three commands make six rows. Leo is a class member but not the teacher; the
    // stranger is not even a member.
    for (const QString &sender : {kLeo, kStranger}) {
        for (int command : {VideoControlMessages::VIDEO_PLAY, VideoControlMessages::VIDEO_PAUSE,
                 VideoControlMessages::VIDEO_FINISHED}) {
            const QString name = (sender == kLeo ? QStringLiteral("student ") : QStringLiteral("stranger "))
                + VideoControlMessages::typeName(command);
            QTest::newRow(qPrintable(name)) << sender << command;
        }
    }
}

void TestClassVideoControl::commandsFromOthersDropped()
{
    QFETCH(QString, sender);
    QFETCH(int, command);
    // Playing for PAUSE and FINISHED, loading for PLAY: each would change something from the teacher.
    QPointer<StudentVideoPlayerWidget> player = studentInState(
        command == VideoControlMessages::VIDEO_PLAY ? QStringLiteral("loading") : QStringLiteral("playing"));
    const bool wasPlaying = player->isPlaying();
    // Created after the player was set up, so the log holds only what the dropped command causes.
    MessageCapture log;
    // Goes through the dispatcher and not straight to the slot, since the sender check is what is
    // being tested.
    receiveFrom(sender, videoPayload(command));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!player.isNull());
    QCOMPARE(player->isPlaying(), wasPlaying);
    QVERIFY(!player->isPaused());
    QVERIFY(takeMicrophone().isEmpty());
    QVERIFY(!log.messages(QtWarningMsg).isEmpty());
    // The command must be stopped before Mia's slot runs; a rejection inside the slot would show
    // its name in the log.
    QVERIFY(!log.contains(QStringLiteral("slot_receiveVideoControl")));
}

void TestClassVideoControl::teacherOfflineAndMicrophoneRule()
{
    // In a class window whose rule keeps the microphone off (the teacher's switch), the end of the
    // video does not turn it on; the teacher leaving closes the player.
    QWidget classWindow;
    bool teacherMuted = true;
    int restores = 0;
    // Replaces the object from init() with one that has a class window as its parent. It takes
    // class info and link again, because nothing carries over from the old one.
    m_mia = std::make_unique<StudentVideoControlUtil>(&classWindow);
    m_mia->setClassInfo(classInfo());
    m_mia->setClassLink(classLink());
    // With a restorer set, the end of muting is left to it instead of being sent to the engine. It
    // counts its calls and turns the microphone on only if the teacher hasn't muted the class.
    m_mia->setMicrophoneRestorer([&] {
        ++restores;
        if (!teacherMuted)
            SDKProxy::instance()->enableLocalAudio(true);
    });
    QSignalSpy playing(SignalQueueMgr::instance(), &SignalQueueMgr::signal_playingVideo);
    QPointer<StudentVideoPlayerWidget> player = studentInState(QStringLiteral("playing"));
    playing.clear();
    ProtocolVideoControl p;
    ProtocolVideoControl::fromJson(videoPayload(VideoControlMessages::VIDEO_PAUSE), p);
    m_mia->slot_receiveVideoControl({kTeacher}, p);
    // The pause asked for the microphone back, but the rule kept it off, so the engine got no
    // call.
    QCOMPARE(restores, 1);
    QVERIFY(takeMicrophone().isEmpty());
    QCOMPARE(playing.size(), 1);
    QCOMPARE(playing.takeFirst().at(0).toBool(), false);

    teacherMuted = false;
    // From here on the teacher allows microphones. Muting for the video still goes straight to the
    // engine; only turning back on passes through the restorer.
    p.type = VideoControlMessages::VIDEO_RESUME;
    m_mia->slot_receiveVideoControl({kTeacher}, p);
    QCOMPARE(takeMicrophone(), QStringList {QStringLiteral("off")});
    m_mia->slot_teacher_offline();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(player.isNull());
    QVERIFY(m_mia->playerWidget() == nullptr);
    QCOMPARE(restores, 2);
    QCOMPARE(takeMicrophone(), QStringList {QStringLiteral("on")});
    // One signal for the resume and one for the close, the last of them saying that nothing plays
    // any more.
    QCOMPARE(playing.size(), 2);
    QCOMPARE(playing.last().at(0).toBool(), false);
    // The object is a child of classWindow and its restorer refers to local variables, so it has
    // to go before this function returns and they disappear.
    m_mia.reset();
}

PELTO_QTEST_MAIN(TestClassVideoControl)
void TestClassVideoControl::noClassNoSendsNoMicrophone()
{
    // A player nobody handed a class to announces nothing and leaves the microphone to its owner, even
    // when every student is ready and it plays.
    auto *player = new TeacherVideoPlayerWidget();
    QPointer<TeacherVideoPlayerWidget> teacher = player;
    // The roster is set but setClassLink() is left out on purpose: the player can count readies
    // but has no outbox and no microphone switch.
    player->setClassWindow(m_roster.get());
    const VideoMaterial zoo = zooVideo();
    player->setVideoMaterial(classInfo(), zoo, localFilePathForUrl(zoo.video, downloadResourceDir()),
        localFilePathForUrl(zoo.voice, downloadResourceDir()), zoo.voice);
    QVERIFY(take501().isEmpty());
    receiveFrom(kMia, videoPayload(VideoControlMessages::VIDEO_STUDENT_READY));
    receiveFrom(kLeo, videoPayload(VideoControlMessages::VIDEO_STUDENT_READY));
    // Runs the event loop while it waits, so a start that comes from a timer is accepted as well
    // as an immediate one.
    QTRY_VERIFY(teacher->controlUtil()->isPlaying());
    QVERIFY(take501().isEmpty());
    QVERIFY(takeMicrophone().isEmpty());
    // Closing while playing would normally send a finish and turn the microphone on again; without
    // a link neither may happen.
    teacher->close();
    QVERIFY(take501().isEmpty());
    QVERIFY(takeMicrophone().isEmpty());
}

#include "tst_classvideocontrol.moc"
