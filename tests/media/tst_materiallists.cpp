// The teacher's audio and video material panels against a local HTTP server, the recording media
// engine and the scripted video back-end: which row a file gets, the downloads with their fill and
// events, and one teaching medium at a time.
#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "media/ListItemTeacherAudio.h"
#include "media/ListItemTeacherAudioNotDownloaded.h"
#include "media/ListItemTeacherVideo.h"
#include "media/ListItemTeacherVideoNotDownloaded.h"
#include "media/TeacherAudioListWidget.h"
#include "media/TeacherVideoListWidget.h"
#include "media/TeacherVideoPlayerWidget.h"
#include "net/AppConfigData.h"
#include "net/HttpUtil.h"
#include "net/MultiFilesDownloadUtil.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "platform/media/AVPlayer.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "session/AppContext.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/FakeAVPlayerBackend.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/LoadingWidget.h"
#include "widgets/MessageBoxGate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace pelto::test;

namespace {

// The events written for event 262 carry this id unquoted as "room":50230, so a change here must
// be repeated in the expected strings of the audio cases.
const QString kClassId = QStringLiteral("50230");
const QString kMid = QStringLiteral("701");

// Uses the same URL-to-path mapping in setup and in the checks, so a file placed by putLocal sits
// where resourcePath later looks for it.
QString resourcePath(const QString &url)
{
    return localFilePathForUrl(url, downloadResourceDir());
}

// Puts a downloaded copy of url into the resource folder (empty content: a zero-length file).
QString putLocal(const QString &url, const QByteArray &content = QByteArrayLiteral("media bytes"))
{
    // cleanup() removes the whole resource folder after each case, so it has to be created again
    // before a file can be written.
    QDir().mkpath(downloadResourceDir());
    const QString path = resourcePath(url);
    QFile file(path);
    // WriteOnly truncates, so a second call for the same URL replaces the earlier content;
    // checksumMismatchIsNotPlayed relies on this to damage a file. A failed open gives a null
    // path, which most callers ignore, so it would show up as a row of the wrong kind.
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

// Lower-case hex digest, the form in which the cases hand a checksum to voice().
QString md5Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Every label text under a widget, so a caption is found wherever its pane puts it.
QStringList labelTexts(QWidget *root)
{
    QStringList out;
    for (QLabel *label : root->findChildren<QLabel *>())
        out << label->text();
    return out;
}

} // namespace

// Each case runs between init() and cleanup(), which rebuild the fakes, the log files, the parent
// window and the resource folder. Cases share the HTTP server alone, and its answers and recorded
// requests are cleared each time, so a case must set its own canned answers.
class TestMaterialLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void videoTileKind_data();
    void videoTileKind();
    void emptyListsShowNoData();
    void videoDownload_data();
    void videoDownload();
    void secondTileClosesFirstPlayer();
    void playerOutlivesPanel();

    void audioFill_data();
    void audioFill();
    void audioFillFollowsAPacedDownload();
    void audioDownloadEvents_data();
    void audioDownloadEvents();
    void unknownDurationShowsZero();
    void reopenFollowsTheDisk();
    void checksumMismatchIsNotPlayed_data();
    void checksumMismatchIsNotPlayed();
    void oneMediumAtATime();
    void pauseWritesPauseThenPlay();
    void audioStartClosesVideoPlayer();

private:
    VideoMaterial video(const QString &name, bool withVoice = true) const;
    VoiceMaterial voice(const QString &name, const QString &md5 = QString()) const;
    ClassInfoEntity classInfo(const QVector<VideoMaterial> &videos) const;
    TeacherVideoListWidget *openVideos(const QVector<VideoMaterial> &videos);
    TeacherAudioListWidget *openAudios(const QVector<VoiceMaterial> &voices, const DurationMap &durations = {});
    template<typename T> static T *rowAt(QListWidget *list, int row)
    {
        // The cast gives null when the row holds a widget of another class. The cases use that to
        // ask which kind of row a material got, so a null result is often the expected answer.
        return qobject_cast<T *>(list->itemWidget(list->item(row)));
    }
    QStringList events(int id) const;
    QStringList mixingCalls() const;

    // Created once for the whole run, since video() and voice() build their URLs from it.
    std::unique_ptr<LocalHttpServer> m_server;
    // Shared with the fake engine, which writes its calls into the journal that mixingCalls()
    // reads.
    std::shared_ptr<FakeSdkScript> m_script;
    std::unique_ptr<ActionEventLogFiles> m_logs;
    // Parent of the panels, so resetting it destroys those that are still open. The video player
    // windows are not covered by this and are closed separately in cleanup().
    std::unique_ptr<QWidget> m_classWindow;
    // Texts of the message boxes raised during the case, in order. Their number shows how often
    // the teacher was asked.
    QStringList m_boxes;
};

void TestMaterialLists::initTestCase()
{
    m_server = std::make_unique<LocalHttpServer>();
}

void TestMaterialLists::init()
{
    SdkMemory::reset();
    AVSDK::SDKGroup::clearEngineFactories();
    TestServices::reset<SDKProxy>();
    m_script = std::make_shared<FakeSdkScript>();
    // The fake factories are registered before AVSDK::init and switchSDK, so that the fake is
    // already in place when an engine is chosen.
    FakeSdkEngine::registerFactories(m_script);
    AVSDK::init(QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})"));
    SDKProxy::instance()->switchSDK(1);
    QtAV::AVPlayer::setBackendFactory([] { return std::make_unique<FakeAVPlayerBackend>(); });
    AppContext::instance()->setAppConfig(AppConfigData());
    m_boxes.clear();
    // Answers each box with Ok straight away, so a click that raises one returns without a user,
    // and keeps the text for the checks.
    MessageBoxGate::setHandler([this](const MessageBoxGate::Request &r) {
        m_boxes << r.text;
        return QMessageBox::Ok;
    });
    m_logs = std::make_unique<ActionEventLogFiles>();
    m_classWindow = std::make_unique<QWidget>();
    m_server->clearAnswers();
    m_server->clearRequests();
    // Cleared last, so engine calls made during the setup above don't appear in the lists that the
    // cases compare exactly.
    m_script->journal.clear();
}

void TestMaterialLists::cleanup()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        // A player is a top-level window that outlives its panel, as playerOutlivesPanel shows, so
        // destroying the class window would leave it open for the next case.
        if (qobject_cast<TeacherVideoPlayerWidget *>(w))
            w->close();
    }
    m_classWindow.reset();
    // Closing and deleteLater() only queue a deletion. It is carried out here, while the logs, the
    // message box handler and the fake back-end still exist for the destructors.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_logs.reset();
    // The handler captures this and writes to m_boxes, so it is taken out once the case is over.
    MessageBoxGate::setHandler({});
    QtAV::AVPlayer::setBackendFactory({});
    TestServices::reset<SDKProxy>();
    AVSDK::SDKGroup::clearEngineFactories();
    SdkMemory::reset();
    AppContext::instance()->resetClassState();
    // Without this a file downloaded or placed by one case would make the next one start with a
    // downloaded row.
    QDir(downloadResourceDir()).removeRecursively();
}

VideoMaterial TestMaterialLists::video(const QString &name, bool withVoice) const
{
    // Filled by position, so the order must match the fields of VideoMaterial. Without withVoice
    // the last field stays empty, which stands for a video that has no separate sound file. For
    // "zoo" the URLs end in /m/zoo.mp4 and /m/zoo.mp3.
    return {QStringLiteral("V-") + name, m_server->url(QStringLiteral("/m/%1.mp4").arg(name)), QString(), QString(),
        name, withVoice ? m_server->url(QStringLiteral("/m/%1.mp3").arg(name)) : QString()};
}

VoiceMaterial TestMaterialLists::voice(const QString &name, const QString &md5) const
{
    // With md5 left empty there is no checksum to compare, so the cases can place any bytes on
    // disk and still get a playable row. Pass md5Of(content) to have the content checked.
    return {QStringLiteral("A-") + name, m_server->url(QStringLiteral("/a/%1.mp3").arg(name)), QStringLiteral("1"), md5,
        name};
}

ClassInfoEntity TestMaterialLists::classInfo(const QVector<VideoMaterial> &videos) const
{
    ClassInfoEntity info;
    info.class_id = kClassId;
    info.material.mid = kMid;
    info.material.videos = videos;
    return info;
}

TeacherVideoListWidget *TestMaterialLists::openVideos(const QVector<VideoMaterial> &videos)
{
    auto *panel = new TeacherVideoListWidget(m_classWindow.get());
    // Closing a video panel therefore deletes it at the next deferred delete. Don't use the
    // returned pointer after close() without a QPointer.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->bindData(classInfo(videos), videos);
    panel->show();
    return panel;
}

TeacherAudioListWidget *TestMaterialLists::openAudios(
    const QVector<VoiceMaterial> &voices, const DurationMap &durations)
{
    // Unlike the video panel, the audio panel is reused: a second call finds the existing one
    // under the class window and binds it again. This is what lets reopenFollowsTheDisk test a
    // close followed by a new opening on the same object.
    auto *panel = m_classWindow->findChild<TeacherAudioListWidget *>();
    if (panel == nullptr)
        panel = new TeacherAudioListWidget(m_classWindow.get());
    panel->setClassId(kClassId);
    panel->bindData(kMid, voices, durations);
    panel->show();
    return panel;
}

QStringList TestMaterialLists::events(int id) const
{
    QStringList out;
    // The comma after the number keeps a shorter id from matching a longer one: "event_id":21, is
    // no prefix of "event_id":214,.
    const QString prefix = QStringLiteral("\"event_id\":%1,").arg(id);
    for (const QString &body : m_logs->eventBodies()) {
        // The part after the first "attribute": is kept up to the end of the body. A body ending
        // in "attribute":{"type":2} gives {"type":2}, and the cases compare that text exactly,
        // including key order.
        if (body.startsWith(prefix))
            out << body.section(QStringLiteral("\"attribute\":"), 1);
    }
    return out;
}

QStringList TestMaterialLists::mixingCalls() const
{
    QStringList out;
    for (const QString &line : m_script->journal) {
        // Takes the mixing calls alone and drops what stands before the first colon, so
        // x:pauseAudioMixing() becomes pauseAudioMixing(). Later colons, for instance in a file
        // path, are kept.
        if (line.contains(QLatin1String("AudioMixing")))
            out << line.section(QLatin1Char(':'), 1);
    }
    return out;
}

// --- Video panel -------------------------------------------------------------------------------

void TestMaterialLists::videoTileKind_data()
{
    // The two file columns are contents, not names: "-" places no file, while an empty array
    // places a file of zero bytes. The difference matters, because an empty file counts as not
    // downloaded.
    QTest::addColumn<bool>("withVoice");
    QTest::addColumn<QByteArray>("videoFile"); // "-": none on disk
    QTest::addColumn<QByteArray>("audioFile");
    QTest::addColumn<bool>("playable");
    QTest::newRow("video on disk, sound missing: plays with its own sound")
        << true << QByteArray("v") << QByteArray("-") << true;
    QTest::newRow("both on disk") << true << QByteArray("v") << QByteArray("a") << true;
    QTest::newRow("sound on disk, video missing") << true << QByteArray("-") << QByteArray("a") << false;
    QTest::newRow("empty video file is unfinished") << true << QByteArray("") << QByteArray("a") << false;
    QTest::newRow("no separate sound") << false << QByteArray("v") << QByteArray("-") << true;
}

void TestMaterialLists::videoTileKind()
{
    QFETCH(bool, withVoice);
    QFETCH(QByteArray, videoFile);
    QFETCH(QByteArray, audioFile);
    QFETCH(bool, playable);
    const VideoMaterial zoo = video(QStringLiteral("zoo"), withVoice);
    if (videoFile != "-")
        putLocal(zoo.video, videoFile);
    // Without a voice URL there is no path to put a sound file at, so the sound column is ignored
    // for that row.
    if (withVoice && audioFile != "-")
        putLocal(zoo.voice, audioFile);
    TeacherVideoListWidget *panel = openVideos({zoo});
    QCOMPARE(panel->listWidget()->count(), 1);
    auto *tile = rowAt<ListItemTeacherVideo>(panel->listWidget(), 0);
    auto *download = rowAt<ListItemTeacherVideoNotDownloaded>(panel->listWidget(), 0);
    // The pair of checks demands exactly one kind of tile, so a row with no widget or an unknown
    // one fails too.
    QCOMPARE(tile != nullptr, playable);
    QCOMPARE(download != nullptr, !playable);
    // The list item has to take the height of its tile: 90 for a playable one, 50 for a download.
    QCOMPARE(panel->listWidget()->item(0)->sizeHint(), playable ? QSize(300, 90) : QSize(300, 50));
    if (tile != nullptr) {
        tile->playButton()->click();
        QVERIFY(tile->playerWidget() != nullptr && tile->playerWidget()->isVisible());
        // Starting a video asks the teacher once, and the Ok from the handler lets the player
        // open.
        QCOMPARE(m_boxes.size(), 1);
    }
}

void TestMaterialLists::emptyListsShowNoData()
{
    TeacherVideoListWidget *videos = openVideos({});
    QCOMPARE(videos->loadingWidget()->state(), int(LoadingWidget::NoData));
    QVERIFY(labelTexts(videos).contains(QStringLiteral("no video")));
    // The list has to give way to the notice, not just be empty beneath it.
    QVERIFY(!videos->listWidget()->isVisible());
    TeacherAudioListWidget *audios = openAudios({});
    QCOMPARE(audios->loadingWidget()->state(), int(LoadingWidget::NoData));
    QVERIFY(labelTexts(audios).contains(QStringLiteral("no audio")));
    QCOMPARE(audios->listWidget()->count(), 0);
}

void TestMaterialLists::videoDownload_data()
{
    QTest::addColumn<bool>("withVideo");
    QTest::addColumn<bool>("withVoice");
    QTest::addColumn<bool>("videoFails");
    // Paths in the order in which the server must see them: the sound is fetched before the video.
    QTest::addColumn<QStringList>("requested");
    // States of event 214 as the rows use them: 1 when the download starts, 2 on success, 3 on
    // failure.
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<bool>("playableAfter");
    QTest::newRow("sound, then video") << true << true << false
                                       << QStringList {QStringLiteral("/m/zoo.mp3"), QStringLiteral("/m/zoo.mp4")}
                                       << QList<int> {1, 2} << true;
    QTest::newRow("no sound: the video only")
        << true << false << false << QStringList {QStringLiteral("/m/zoo.mp4")} << QList<int> {1, 2} << true;
    QTest::newRow("no URLs: success at once, still not downloaded")
        << false << false << false << QStringList() << QList<int> {1, 2} << false;
    QTest::newRow("video fails after the sound")
        << true << true << true << QStringList {QStringLiteral("/m/zoo.mp3"), QStringLiteral("/m/zoo.mp4")}
        << QList<int> {1, 3} << false;
}

void TestMaterialLists::videoDownload()
{
    QFETCH(bool, withVideo);
    QFETCH(bool, withVoice);
    QFETCH(bool, videoFails);
    QFETCH(QStringList, requested);
    QFETCH(QList<int>, states);
    QFETCH(bool, playableAfter);
    VideoMaterial zoo = video(QStringLiteral("zoo"), withVoice);
    // Combined with withVoice false this leaves the downloader nothing to fetch, the case in which
    // success comes without a request.
    if (!withVideo)
        zoo.video.clear();
    m_server->reply(QStringLiteral("/m/zoo.mp3"), HttpCannedAnswer::file("sound of the zoo"));
    m_server->reply(QStringLiteral("/m/zoo.mp4"),
        videoFails ? HttpCannedAnswer::text("gone", 404) : HttpCannedAnswer::file(QByteArray(4000, 'v')));
    TeacherVideoListWidget *panel = openVideos({zoo});
    auto *tile = rowAt<ListItemTeacherVideoNotDownloaded>(panel->listWidget(), 0);
    QVERIFY(tile != nullptr);

    // The downloader is read from the tile after this click. With URLs to fetch, the replies need
    // the event loop, which doesn't run before the wait below, so spies attached after the click
    // still catch the result.
    tile->downloadButton()->click();
    QVERIFY(tile->downloadButton()->isHidden());
    MultiFilesDownloadUtil *downloader = tile->downloader();
    QSignalSpy succeeded(downloader, &MultiFilesDownloadUtil::signal_onSuccess);
    QSignalSpy failed(downloader, &MultiFilesDownloadUtil::signal_onFailure);
    // With nothing to fetch the success has already happened inside the click, before the spies
    // existed, so waiting for a signal would run into the timeout.
    if (!requested.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(succeeded.count() + failed.count() > 0, 5000);
    // Lets a tile that was replaced after the download be destroyed before the rows are examined.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QStringList paths;
    // File requests only: a player of an earlier case may still ask for a length.
    for (const HttpRecordedRequest &r : m_server->requests()) {
        if (r.query != QLatin1String("avinfo"))
            paths << r.path;
    }
    QCOMPARE(paths, requested);
    QStringList expected;
    // The URL in the event is that of the video, even while the sound is being fetched. In the
    // case without URLs it is the empty string.
    for (int state : states)
        expected << QStringLiteral(R"({"type":3,"state":%1,"file_url":"%2"})").arg(state).arg(zoo.video);
    QCOMPARE(events(214), expected);
    QCOMPARE(rowAt<ListItemTeacherVideo>(panel->listWidget(), 0) != nullptr, playableAfter);
    if (videoFails) {
        // The same tile offers the download again; the sound fetched before stays.
        QCOMPARE(rowAt<ListItemTeacherVideoNotDownloaded>(panel->listWidget(), 0), tile);
        QVERIFY(!tile->downloadButton()->isHidden());
        QVERIFY(QFile::exists(resourcePath(zoo.voice)));
        QVERIFY(!QFile::exists(resourcePath(zoo.video)));
    }
    // The size equals the 4000 bytes of the canned answer, so the file is complete and not merely
    // present.
    if (playableAfter)
        QCOMPARE(QFile(resourcePath(zoo.video)).size(), qint64(4000));
}

void TestMaterialLists::secondTileClosesFirstPlayer()
{
    const VideoMaterial zoo = video(QStringLiteral("zoo"));
    const VideoMaterial farm = video(QStringLiteral("farm"), false);
    putLocal(zoo.video);
    putLocal(farm.video);
    TeacherVideoListWidget *panel = openVideos({zoo, farm});
    auto *first = rowAt<ListItemTeacherVideo>(panel->listWidget(), 0);
    auto *second = rowAt<ListItemTeacherVideo>(panel->listWidget(), 1);
    QVERIFY(first != nullptr && second != nullptr);
    first->playButton()->click();
    // A QPointer turns null when the window is destroyed, so it can be checked after the tile has
    // let go of its player.
    QPointer<TeacherVideoPlayerWidget> firstPlayer = first->playerWidget();
    QVERIFY(firstPlayer != nullptr && firstPlayer->isVisible());

    second->playButton()->click();
    QVERIFY(first->playerWidget() == nullptr);
    // The first player may be hidden with its deletion still queued, or already destroyed. Either
    // counts as closed.
    QVERIFY(firstPlayer.isNull() || !firstPlayer->isVisible());
    QPointer<TeacherVideoPlayerWidget> secondPlayer = second->playerWidget();
    QVERIFY(secondPlayer != nullptr && secondPlayer->isVisible());
    QVERIFY(!second->playLater());

    // The same tile again: its own player closes first, then a new one opens.
    second->playButton()->click();
    // Runs the queued deletion, so the null check shows that the earlier player was destroyed and
    // not just hidden behind the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(secondPlayer.isNull());
    QVERIFY(second->playerWidget() != nullptr && second->playerWidget()->isVisible());
    // One question for each of the three play clicks: the first tile, the second, and the second
    // again.
    QCOMPARE(m_boxes.size(), 3);
    QVERIFY(m_boxes.first().contains(QStringLiteral("students will be unable to hear your voice")));
}

void TestMaterialLists::playerOutlivesPanel()
{
    const VideoMaterial zoo = video(QStringLiteral("zoo"));
    putLocal(zoo.video);
    QPointer<TeacherVideoListWidget> panel = openVideos({zoo});
    auto *tile = rowAt<ListItemTeacherVideo>(panel->listWidget(), 0);
    tile->playButton()->click();
    QPointer<TeacherVideoPlayerWidget> player = tile->playerWidget();
    panel->close();
    // The panel goes here because of WA_DeleteOnClose, and its tiles go with it. The player must
    // survive, so it may not be a child of either.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(panel.isNull());
    QVERIFY(player != nullptr && player->isVisible());
    // With the panel gone nothing else closes the player, so closing it must also be enough to
    // delete it.
    player->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(player.isNull());
}

// --- Audio panel -------------------------------------------------------------------------------

void TestMaterialLists::audioFill_data()
{
    QTest::addColumn<qlonglong>("received");
    QTest::addColumn<qlonglong>("total");
    QTest::addColumn<int>("width");
    // 3221225472 bytes, more than a signed 32-bit number can hold (2147483647). The LL suffix on
    // the first factor makes the whole product 64-bit.
    const qlonglong big = 3LL * 1024 * 1024 * 1024;
    QTest::newRow("half") << 50LL << 100LL << 140;
    QTest::newRow("3 GB, half way: no overflow") << big / 2 << big << 140;
    // 280 * (big - 1) / big lies just under 280 and is cut down to 279, so the fill looks full
    // only when the last byte has arrived.
    QTest::newRow("3 GB, nearly done") << big - 1 << big << 279;
    QTest::newRow("done") << 100LL << 100LL << 280;
    QTest::newRow("nothing yet") << 0LL << 100LL << 0;
    // A total of 0 can't be divided by, so the fill must stay at the 70 set by the earlier call in
    // audioFill().
    QTest::newRow("no total leaves the fill") << 10LL << 0LL << 70;
}

void TestMaterialLists::audioFill()
{
    QFETCH(qlonglong, received);
    QFETCH(qlonglong, total);
    QFETCH(int, width);
    TeacherAudioListWidget *panel = openAudios({voice(QStringLiteral("song"))});
    auto *row = rowAt<ListItemTeacherAudioNotDownloaded>(panel->listWidget(), 0);
    QVERIFY(row != nullptr);
    // The full width on which the expected fills are based; if the row's layout changes, the
    // widths in the table change with it.
    QCOMPARE(row->contentWidget()->width(), 280);
    // Gives the fill a known starting width: 1 of 4 bytes is 280 / 4 = 70. The row without a total
    // has to keep this value.
    row->slot_downloadProgress(25, 1, 4);
    QCOMPARE(row->progressWidget()->width(), 70);
    // The first argument is 0 here while the expected widths follow received and total, so the
    // fill may not be taken from that argument.
    row->slot_downloadProgress(0, received, total);
    QCOMPARE(row->progressWidget()->width(), width);
    QCOMPARE(row->progressWidget()->height(), 60);
}

void TestMaterialLists::audioFillFollowsAPacedDownload()
{
    const VoiceMaterial song = voice(QStringLiteral("slow"));
    // Slowed down so that the body arrives in several parts; sent in one go, it might give no
    // width between empty and full.
    m_server->reply(QStringLiteral("/a/slow.mp3"), HttpCannedAnswer::file(QByteArray(3000, 's')).throttled(10000));
    TeacherAudioListWidget *panel = openAudios({song});
    auto *row = rowAt<ListItemTeacherAudioNotDownloaded>(panel->listWidget(), 0);
    row->downloadButton()->click();
    // Looked up after the click, which starts the download.
    auto *holder = row->findChild<NetWorkDownloadReplyHolder *>();
    QList<int> widths;
    // Qt calls directly connected slots in the order of connection, so a slot connected during the
    // click has run before this one, and the width read here already includes the new progress.
    connect(holder, &NetWorkDownloadReplyHolder::signal_downloadProgress, this,
        [&widths, row] { widths << row->progressWidget()->width(); });
    QSignalSpy finished(holder, &NetWorkDownloadReplyHolder::signal_onFinish);
    QVERIFY(finished.wait(5000));
    // The fill grows in steps as the slices arrive, and is full at the end.
    QVERIFY2(std::any_of(widths.cbegin(), widths.cend(), [](int w) { return w > 0 && w < 280; }),
        qPrintable(QString::number(widths.size())));
    // Equal neighbours are accepted, since two slices may round to the same width, but the fill
    // may not shrink.
    QVERIFY(std::is_sorted(widths.cbegin(), widths.cend()));
    QCOMPARE(widths.last(), 280);
    // By the time the finish signal has been seen here, the download row must already have been
    // replaced by the playing row.
    QVERIFY(rowAt<ListItemTeacherAudio>(panel->listWidget(), 0) != nullptr);
}

void TestMaterialLists::audioDownloadEvents_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("success") << false;
    QTest::newRow("failure") << true;
}

void TestMaterialLists::audioDownloadEvents()
{
    QFETCH(bool, fails);
    const QByteArray content("a song about animals");
    const VoiceMaterial song = voice(QStringLiteral("song"), md5Of(content));
    m_server->reply(
        QStringLiteral("/a/song.mp3"), fails ? HttpCannedAnswer::text("gone", 404) : HttpCannedAnswer::file(content));
    // Durations are keyed by the voice URL and given in milliseconds: 65000 is 65 seconds, shown
    // as 01:05 below.
    TeacherAudioListWidget *panel = openAudios({song}, {{song.voice, 65000}});
    auto *row = rowAt<ListItemTeacherAudioNotDownloaded>(panel->listWidget(), 0);
    row->downloadButton()->click();
    QVERIFY(row->downloadButton()->isHidden());
    auto *holder = row->findChild<NetWorkDownloadReplyHolder *>();
    QVERIFY(holder != nullptr);
    // The reply can't arrive before the event loop runs in wait(), so a spy attached after the
    // click doesn't miss it.
    QSignalSpy finished(holder, &NetWorkDownloadReplyHolder::signal_onFinish);
    QVERIFY(finished.wait(5000));
    // Audio downloads are logged with type 2, video downloads with type 3, both under event 214.
    // The state is filled in first and the URL second.
    const QString attribute = QStringLiteral(R"({"type":2,"state":%1,"file_url":"%2"})");
    QCOMPARE(
        events(214), QStringList({attribute.arg(1).arg(song.voice), attribute.arg(fails ? 3 : 2).arg(song.voice)}));
    if (fails) {
        // The same widget must stay in place after a failure, with its button back, so the teacher
        // can try again.
        QCOMPARE(rowAt<ListItemTeacherAudioNotDownloaded>(panel->listWidget(), 0), row);
        QVERIFY(!row->downloadButton()->isHidden());
        QCOMPARE(panel->row(song.voice).kind, TeacherAudioListWidget::kNotDownloaded);
        return;
    }
    auto *played = rowAt<ListItemTeacherAudio>(panel->listWidget(), 0);
    QVERIFY(played != nullptr);
    QCOMPARE(played->audioFilePath(), resourcePath(song.voice));
    QCOMPARE(played->wholeTimeLabel()->text(), QStringLiteral("01:05"));
    // The entry follows the replacement.
    QCOMPARE(panel->row(song.voice).kind, TeacherAudioListWidget::kDownloaded);
    // The panel keeps a record for each URL beside the list item. If it still pointed at the old
    // download widget, later actions on the row would miss the new one.
    QCOMPARE(panel->row(song.voice).widget.data(), static_cast<QWidget *>(played));
}

void TestMaterialLists::unknownDurationShowsZero()
{
    const VoiceMaterial song = voice(QStringLiteral("song"));
    putLocal(song.voice);
    TeacherAudioListWidget *panel = openAudios({song});
    auto *row = rowAt<ListItemTeacherAudio>(panel->listWidget(), 0);
    QVERIFY(row != nullptr);
    // No duration was passed to openAudios(), and the file is not real audio, so there is no
    // length to show.
    QCOMPARE(row->wholeTimeLabel()->text(), QStringLiteral("00:00"));
    // The range stays at 1 rather than 0, and the slider is disabled, so the teacher can't seek in
    // a file of unknown length.
    QCOMPARE(row->slider()->maximum(), 1);
    QVERIFY(!row->slider()->isEnabled());
    QCOMPARE(row->nameLabel()->text(), song.name);
}

void TestMaterialLists::reopenFollowsTheDisk()
{
    const QByteArray content("the rain song");
    const VoiceMaterial song = voice(QStringLiteral("rain"));
    m_server->reply(QStringLiteral("/a/rain.mp3"), HttpCannedAnswer::file(content));
    TeacherAudioListWidget *panel = openAudios({song});
    auto *row = rowAt<ListItemTeacherAudioNotDownloaded>(panel->listWidget(), 0);
    row->downloadButton()->click();
    QSignalSpy finished(row->findChild<NetWorkDownloadReplyHolder *>(), &NetWorkDownloadReplyHolder::signal_onFinish);
    QVERIFY(finished.wait(5000));
    // The audio panel is not deleted on close, so this pointer stays valid and the calls to
    // openAudios() below bind the same panel again.
    panel->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Opened again: the downloaded row, in the same single list item.
    openAudios({song});
    // Binding the same material twice must reuse its item; a second one would show the song twice.
    QCOMPARE(panel->listWidget()->count(), 1);
    QPointer<ListItemTeacherAudio> downloaded = rowAt<ListItemTeacherAudio>(panel->listWidget(), 0);
    QVERIFY(downloaded != nullptr);
    panel->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The file went away meanwhile: the download row, and the downloaded widget is gone for good.
    QVERIFY(QFile::remove(resourcePath(song.voice)));
    openAudios({song});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Null means that the old widget was really destroyed. Had it just been taken out of the list,
    // it would stay alive with its player.
    QVERIFY(downloaded.isNull());
    QVERIFY(rowAt<ListItemTeacherAudioNotDownloaded>(panel->listWidget(), 0) != nullptr);
    QCOMPARE(panel->row(song.voice).kind, TeacherAudioListWidget::kNotDownloaded);
    panel->close();

    // And back once more after a copy reappears.
    putLocal(song.voice, content);
    openAudios({song});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(rowAt<ListItemTeacherAudio>(panel->listWidget(), 0) != nullptr);
    QCOMPARE(panel->listWidget()->count(), 1);
}

void TestMaterialLists::checksumMismatchIsNotPlayed_data()
{
    QTest::addColumn<bool>("damagedBeforeOpening");
    QTest::newRow("damaged on disk before the panel opens") << true;
    QTest::newRow("damaged after the panel opened") << false;
}

void TestMaterialLists::checksumMismatchIsNotPlayed()
{
    QFETCH(bool, damagedBeforeOpening);
    const QByteArray content("the true song");
    const VoiceMaterial song = voice(QStringLiteral("song"), md5Of(content));
    // The checksum belongs to the undamaged content, so the damaged bytes can't match it in either
    // case.
    const QString path = putLocal(song.voice, damagedBeforeOpening ? QByteArray("a damaged song") : content);
    TeacherAudioListWidget *panel = openAudios({song});
    if (!damagedBeforeOpening) {
        auto *row = rowAt<ListItemTeacherAudio>(panel->listWidget(), 0);
        QVERIFY(row != nullptr);
        // Overwrites the file after the row was accepted as downloaded, so a check made at opening
        // is not enough; it has to be repeated when play is clicked.
        putLocal(song.voice, QByteArray("a damaged song"));
        row->playButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The damaged copy is removed from disk, so the next download starts afresh and a reopened
    // panel doesn't find it again.
    QVERIFY(!QFile::exists(path));
    QVERIFY(rowAt<ListItemTeacherAudioNotDownloaded>(panel->listWidget(), 0) != nullptr);
    // Neither the engine nor the log of playback events may see the damaged file, not even as a
    // start followed by a stop.
    QCOMPARE(mixingCalls(), QStringList());
    QCOMPARE(events(262), QStringList());
}

void TestMaterialLists::oneMediumAtATime()
{
    const VoiceMaterial a = voice(QStringLiteral("a"));
    const VoiceMaterial b = voice(QStringLiteral("b"));
    const VoiceMaterial c = voice(QStringLiteral("c"));
    const QString pathA = putLocal(a.voice);
    const QString pathB = putLocal(b.voice);
    TeacherAudioListWidget *panel = openAudios({a, b, c});
    auto *rowA = rowAt<ListItemTeacherAudio>(panel->listWidget(), 0);
    auto *rowB = rowAt<ListItemTeacherAudio>(panel->listWidget(), 1);
    QVERIFY(rowA != nullptr && rowB != nullptr);
    // The third song has no copy on disk, so the switch below runs in a list that mixes both kinds
    // of row.
    QVERIFY(rowAt<ListItemTeacherAudioNotDownloaded>(panel->listWidget(), 2) != nullptr);

    rowA->playButton()->click();
    QVERIFY(rowA->controlUtil()->isPlaying());
    QVERIFY(rowA->nameLabel()->styleSheet().contains(QStringLiteral("#ff8278")));
    // The sound goes out through the engine's audio mixing, so the row's own player has to be
    // silent or the teacher would hear the song twice.
    QVERIFY(rowA->player()->isMuted());
    QCOMPARE(panel->listWidget()->currentRow(), 0);
    // Drops the start of the first song, so the comparison below covers the switch alone.
    m_script->journal.clear();

    rowB->playButton()->click();
    // The order matters: the old song is stopped before the new one starts, otherwise the stop
    // would end the new one as well.
    QCOMPARE(mixingCalls(),
        QStringList({QStringLiteral("stopAllAudioMixing()"), QStringLiteral("startAudioMixing(%1,false)").arg(pathB)}));
    QVERIFY(!rowA->controlUtil()->isPlaying());
    QVERIFY(rowA->nameLabel()->styleSheet().contains(QStringLiteral("#666666")));
    QVERIFY(rowB->controlUtil()->isPlaying());
    QCOMPARE(panel->listWidget()->currentRow(), 1);
    // Operations of event 262 as the cases use them: 1 play, 2 pause, 3 stop. The room is kClassId
    // written as a number.
    const QString op = QStringLiteral(R"({"room":50230,"operation":%1,"file_path":"%2"})");
    QCOMPARE(events(262), QStringList({op.arg(1).arg(pathA), op.arg(3).arg(pathA), op.arg(1).arg(pathB)}));

    // Closing the panel resets every downloaded row, playing or not.
    m_script->journal.clear();
    panel->close();
    QVERIFY(!rowB->controlUtil()->isPlaying());
    // Both rows are reset, but the engine gets a single stop, because the first song had already
    // been stopped by the switch.
    QCOMPARE(mixingCalls(), QStringList({QStringLiteral("stopAllAudioMixing()")}));
    // Skips the three events checked above. The two that remain are stops, and contains() leaves
    // open which row is reset first.
    const QStringList after = events(262).mid(3);
    QCOMPARE(after.size(), 2);
    QVERIFY(after.contains(op.arg(3).arg(pathA)));
    QVERIFY(after.contains(op.arg(3).arg(pathB)));
}

void TestMaterialLists::pauseWritesPauseThenPlay()
{
    const VoiceMaterial a = voice(QStringLiteral("a"));
    const QString pathA = putLocal(a.voice);
    TeacherAudioListWidget *panel = openAudios({a});
    auto *row = rowAt<ListItemTeacherAudio>(panel->listWidget(), 0);
    row->playButton()->click();
    // The same button pauses a playing song, so this second click is a pause and not a new start.
    row->playButton()->click();
    QVERIFY(row->controlUtil()->isPaused());
    // Still the playing colour while paused.
    QVERIFY(row->nameLabel()->styleSheet().contains(QStringLiteral("#ff8278")));
    const QString op = QStringLiteral(R"({"room":50230,"operation":%1,"file_path":"%2"})");
    // Pausing logs operation 2 and then 1 again, although the song stays paused and the engine
    // receives no second start. Code that reads this log must not take the last record as proof
    // that the song is playing.
    QCOMPARE(events(262), QStringList({op.arg(1).arg(pathA), op.arg(2).arg(pathA), op.arg(1).arg(pathA)}));
    QCOMPARE(mixingCalls(),
        QStringList({QStringLiteral("startAudioMixing(%1,false)").arg(pathA), QStringLiteral("pauseAudioMixing()")}));
}

void TestMaterialLists::audioStartClosesVideoPlayer()
{
    const VideoMaterial zoo = video(QStringLiteral("zoo"));
    putLocal(zoo.video);
    TeacherVideoListWidget *videos = openVideos({zoo});
    auto *tile = rowAt<ListItemTeacherVideo>(videos->listWidget(), 0);
    tile->playButton()->click();
    QPointer<TeacherVideoPlayerWidget> player = tile->playerWidget();
    QVERIFY(player != nullptr && player->isVisible());

    // The audio panel is opened while the video is still playing. Opening it is not what ends the
    // video; the check comes after the click on play.
    const VoiceMaterial a = voice(QStringLiteral("a"));
    putLocal(a.voice);
    TeacherAudioListWidget *audios = openAudios({a});
    rowAt<ListItemTeacherAudio>(audios->listWidget(), 0)->playButton()->click();
    // The tile has to forget its player at once, before the window is destroyed by the deferred
    // delete below, so that it holds no pointer to a dying window.
    QVERIFY(tile->playerWidget() == nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(player.isNull());
}

// The test class with Q_OBJECT is defined in this source file and not in a header, so the moc
// output has to be included at the end, after the class definition.
PELTO_QTEST_MAIN(TestMaterialLists)
#include "tst_materiallists.moc"
