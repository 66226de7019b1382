// The player's rules over the scripted back-end: state flags, one end per playback, stop, errors,
// sound track, notify interval, renderers.
#include "platform/media/AVPlayer.h"
#include "platform/media/AudioOutput.h"
#include "platform/media/LocalMixingPlayer.h"
#include "platform/media/VideoOutput.h"
#include "tests/support/FakeAVPlayerBackend.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <thread>

using pelto::test::FakeAVPlayerBackend;
using QtAV::AVPlayer;

namespace {

// The player under test with its scripted back-end. The player owns the back-end; the raw pointer
// beside it lets a test move media time, raise failures and read the journal, and is good only as
// long as the player keeps that back-end.
struct Rig
{
    explicit Rig(const FakeAVPlayerBackend::Script &script = FakeAVPlayerBackend::Script())
    {
        // The address is taken before the move, because owned is empty once the player has the
        // back-end.
        auto owned = std::make_unique<FakeAVPlayerBackend>(script);
        backend = owned.get();
        player = std::make_unique<AVPlayer>(std::move(owned));
    }
    FakeAVPlayerBackend *backend = nullptr;
    std::unique_ptr<AVPlayer> player;
};

} // namespace

// Qt Test runs initTestCase first and then the test functions in order of declaration. They share
// just the clip's path and its folder as members; signal counts start at zero because each test
// makes its own player and spies.
class TestAVPlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void defaults();
    void flagsFollowPlayPauseStop();
    void endOfMediaOncePerPlayback();
    void positionsOnlyWhilePlaying();
    void failuresArriveAsErrors_data();
    void failuresArriveAsErrors();
    void backendFailureStops();
    void audioOnlyWithSoundTrack();
    void notifyIntervalChange();
    void rendererGetsLatestFrame();
    void factoryReplacesBackend();
    void standInMixingPlaysLocally();

private:
    QString m_file;
    // Removes the folder with the clip when the test object goes, so m_file stays valid through
    // all test functions.
    QTemporaryDir m_dir;
};

void TestAVPlayer::initTestCase()
{
    // A real file is needed although nothing decodes it: the player refuses a missing path before
    // the back-end hears of it, as failuresArriveAsErrors shows.
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("clip.mp4"));
    QFile f(m_file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not decoded by the fake");
}

void TestAVPlayer::defaults()
{
    Rig rig;
    QCOMPARE(AVPlayer::kDefaultNotifyIntervalMs, 1000);
    QCOMPARE(rig.player->notifyInterval(), 1000);
    QCOMPARE(rig.player->state(), AVPlayer::StoppedState);
    QVERIFY(!rig.player->isPlaying());
    QVERIFY(rig.player->audio() == nullptr);
}

void TestAVPlayer::flagsFollowPlayPauseStop()
{
    Rig rig;
    QSignalSpy started(rig.player.get(), &AVPlayer::started);
    QSignalSpy stopped(rig.player.get(), &AVPlayer::stopped);
    rig.player->setFile(m_file);
    rig.player->play();
    QCOMPARE(rig.backend->loadedFile(), QFileInfo(m_file).absoluteFilePath());
    QCOMPARE(started.count(), 1);

    struct Step
    {
        std::function<void()> act;
        bool playing;
        bool paused;
    };
    // Each step lists the flags expected after it. Pausing keeps isPlaying true, so paused is a
    // state within playing, and stop clears both. A repeated pause(true) or stop() must change
    // nothing.
    const QList<Step> steps = {
        {[&] { rig.player->pause(true); }, true, true},
        {[&] { rig.player->pause(true); }, true, true},
        {[&] { rig.player->pause(false); }, true, false},
        {[&] { rig.player->stop(); }, false, false},
        {[&] { rig.player->stop(); }, false, false},
    };
    for (const Step &step : steps) {
        step.act();
        QCOMPARE(rig.player->isPlaying(), step.playing);
        QCOMPARE(rig.player->isPaused(), step.paused);
    }
    QCOMPARE(stopped.count(), 1);
    // Of the three pause calls, one may leave an entry containing "pause": the repeated
    // pause(true) is not passed on, and resuming is not journalled under that word.
    QCOMPARE(rig.backend->journal().filter(QStringLiteral("pause")).size(), 1);
}

void TestAVPlayer::endOfMediaOncePerPlayback()
{
    FakeAVPlayerBackend::Script script;
    script.durationMs = 3000;
    script.repeatEnd = true;
    Rig rig(script);
    QSignalSpy statuses(rig.player.get(), &AVPlayer::mediaStatusChanged);
    QSignalSpy stopped(rig.player.get(), &AVPlayer::stopped);
    rig.player->play(m_file);
    // Runs 2000 ms past the end of the 3000 ms clip, so that the player, not the length of the
    // run, has to keep the end to one report.
    rig.backend->advance(5000);
    // Counts over the whole life of the spy, adding each comparison as 0 or 1, so the total after
    // the second playback is 2.
    auto ends = [&] {
        int n = 0;
        for (const auto &args : statuses)
            n += args.at(0).value<QtAV::MediaStatus>() == QtAV::EndOfMedia;
        return n;
    };
    QCOMPARE(ends(), 1);
    QCOMPARE(stopped.count(), 1);
    QVERIFY(!rig.player->isPlaying());
    QCOMPARE(rig.player->mediaStatus(), QtAV::EndOfMedia);
    // A stop after the end does not report another stop; a new playback ends again.
    rig.player->stop();
    QCOMPARE(stopped.count(), 1);
    rig.player->play();
    rig.backend->advance(3000);
    QCOMPARE(ends(), 2);
}

void TestAVPlayer::positionsOnlyWhilePlaying()
{
    Rig rig;
    QSignalSpy positions(rig.player.get(), &AVPlayer::positionChanged);
    rig.player->play(m_file);
    // With the default interval of 1000 ms, 2500 ms give positions at 1000 and 2000. position() is
    // not rounded to the interval and reads 2500; the 5000 ms advanced while paused add neither a
    // signal nor time.
    rig.backend->advance(2500);
    QCOMPARE(positions.count(), 2);
    QCOMPARE(positions.at(1).at(0).toLongLong(), 2000);
    rig.player->pause(true);
    rig.backend->advance(5000);
    QCOMPARE(positions.count(), 2);
    QCOMPARE(rig.player->position(), 2500);
}

void TestAVPlayer::failuresArriveAsErrors_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("code");
    QTest::addRow("missing file") << QStringLiteral("/nonexistent/clip.mp4") << int(QtAV::AVError::OpenError);
    QTest::addRow("empty") << QString() << int(QtAV::AVError::OpenError);
    // The folder exists, unlike the path in the first row, and is still refused with the same
    // code.
    QTest::addRow("folder") << QStringLiteral("/tmp") << int(QtAV::AVError::OpenError);
    QTest::addRow("ftp") << QStringLiteral("ftp://127.0.0.1/a.mp4") << int(QtAV::AVError::UnsupportedUrl);
    QTest::addRow("plain http") << QStringLiteral("http://127.0.0.1:1/a.mp4") << int(QtAV::AVError::UnsupportedUrl);
}

void TestAVPlayer::failuresArriveAsErrors()
{
    QFETCH(QString, file);
    QFETCH(int, code);
    Rig rig;
    QSignalSpy errors(rig.player.get(), &AVPlayer::error);
    QSignalSpy stopped(rig.player.get(), &AVPlayer::stopped);
    rig.player->play(file);
    QCOMPARE(errors.count(), 1);
    const auto e = errors.at(0).at(0).value<QtAV::AVError>();
    QCOMPARE(int(e.error()), code);
    QVERIFY(!e.string().isEmpty());
    QVERIFY(!rig.player->isPlaying());
    // Nothing had started, so no stop is reported, and the empty journal shows that the source was
    // turned down before the back-end was used. In backendFailureStops playback is already
    // running, and there the error does bring a stop.
    QCOMPARE(stopped.count(), 0);
    QVERIFY(rig.backend->journal().isEmpty());
}

void TestAVPlayer::backendFailureStops()
{
    Rig rig;
    QSignalSpy errors(rig.player.get(), &AVPlayer::error);
    QSignalSpy stopped(rig.player.get(), &AVPlayer::stopped);
    rig.player->play(m_file);
    rig.backend->failWith(QtAV::AVError::FormatError, QStringLiteral("not a medium"));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).value<QtAV::AVError>().string(), QStringLiteral("not a medium"));
    QCOMPARE(stopped.count(), 1);
    QVERIFY(!rig.player->isPlaying());
    QCOMPARE(rig.player->mediaStatus(), QtAV::InvalidMedia);
}

void TestAVPlayer::audioOnlyWithSoundTrack()
{
    for (const bool withSound : {true, false}) {
        FakeAVPlayerBackend::Script script;
        script.hasAudio = withSound;
        Rig rig(script);
        rig.player->play(m_file);
        QCOMPARE(rig.player->audio() != nullptr, withSound);
        // Without a sound track audio() is null, and the mute checks below would dereference it.
        if (!withSound)
            continue;
        QSignalSpy muted(rig.player->audio(), &QtAV::AudioOutput::muteChanged);
        rig.player->audio()->setMute(true);
        QCOMPARE(muted.count(), 1);
        QVERIFY(rig.player->audio()->isMute());
    }
}

void TestAVPlayer::notifyIntervalChange()
{
    Rig rig;
    QSignalSpy changed(rig.player.get(), &AVPlayer::notifyIntervalChanged);
    QSignalSpy positions(rig.player.get(), &AVPlayer::positionChanged);
    // 1000 is already the interval and 0 is not accepted, so neither call counts as a change. With
    // 250, the 1000 ms played below give 1000 / 250 = 4 positions.
    rig.player->setNotifyInterval(1000);
    rig.player->setNotifyInterval(0);
    QCOMPARE(changed.count(), 0);
    rig.player->setNotifyInterval(250);
    QCOMPARE(changed.count(), 1);
    rig.player->play(m_file);
    rig.backend->advance(1000);
    QCOMPARE(positions.count(), 4);
}

void TestAVPlayer::rendererGetsLatestFrame()
{
    Rig rig;
    QtAV::VideoOutput widgetOutput;
    QtAV::VideoOutput headless(0);
    QVERIFY(widgetOutput.widget() != nullptr);
    QVERIFY(headless.widget() == nullptr);
    // setRenderer adds an output and keeps the earlier one: both have received two frames below.
    // After clearVideoRenderers the third frame no longer reaches widgetOutput, whose count stays
    // at 2.
    rig.player->setRenderer(&widgetOutput);
    rig.player->setRenderer(&headless);
    QSignalSpy shown(&widgetOutput, &QtAV::VideoOutput::frameShown);
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The copy shares its pixels with red until it is written to; fill detaches it, so red keeps
    // its colour.
    QImage blue = red;
    blue.fill(Qt::blue);
    emit rig.backend->frame(red);
    emit rig.backend->frame(blue);
    // Two frames before painting: one repaint, the newer frame.
    QVERIFY(shown.wait());
    // wait() returns at the first frameShown. Another turn of the event loop lets a second
    // repaint, if one were pending, show up in the count.
    QCoreApplication::processEvents();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(widgetOutput.currentFrame().pixelColor(0, 0), QColor(Qt::blue));
    QCOMPARE(headless.framesReceived(), 2);
    rig.player->clearVideoRenderers();
    emit rig.backend->frame(red);
    QCOMPARE(widgetOutput.framesReceived(), 2);
}

void TestAVPlayer::factoryReplacesBackend()
{
    // The factory is static and serves players constructed afterwards, so it is set before the
    // player and taken away at the end; otherwise it would carry over into later tests.
    AVPlayer::setBackendFactory([] { return std::make_unique<FakeAVPlayerBackend>(); });
    AVPlayer player;
    QVERIFY(qobject_cast<FakeAVPlayerBackend *>(player.backend()) != nullptr);
    AVPlayer::setBackendFactory({});
}

void TestAVPlayer::standInMixingPlaysLocally()
{
    AVPlayer::setBackendFactory([] { return std::make_unique<FakeAVPlayerBackend>(); });
    const std::string path = m_file.toStdString();
    // Reports the event from a thread of its own. After join() the call has returned, so path
    // outlives its use there, but the player acts later, in this thread's event loop. QTRY_VERIFY
    // runs that loop while it waits, which a plain QVERIFY would not.
    auto fromEngineThread = [&path](synthrtc::MixingEvent event) {
        std::thread([event, &path] { synthrtc::notifyMixing(event, path); }).join();
    };
    {
        auto *mixing = new QtAV::LocalMixingPlayer;
        mixing->install();
        fromEngineThread(synthrtc::MixingEvent::Start);
        // player() can still be null before the first Start is handled, hence the test before its
        // use.
        QTRY_VERIFY(mixing->player() && mixing->player()->isPlaying());
        QCOMPARE(mixing->player()->file(), m_file);
        fromEngineThread(synthrtc::MixingEvent::Pause);
        QTRY_VERIFY(mixing->player()->isPaused());
        fromEngineThread(synthrtc::MixingEvent::Resume);
        QTRY_VERIFY(!mixing->player()->isPaused());
        fromEngineThread(synthrtc::MixingEvent::Stop);
        QTRY_VERIFY(!mixing->player()->isPlaying());
        // An event still queued when the player goes is dropped.
        fromEngineThread(synthrtc::MixingEvent::Start);
        // The last Start has not been handled yet, since no event loop ran after it. processEvents
        // gives it the chance to arrive, and it must not reach the deleted object.
        delete mixing;
        QCoreApplication::processEvents();
    }
    // Without a listener the engines only journal.
    synthrtc::notifyMixing(synthrtc::MixingEvent::Start, path);
    AVPlayer::setBackendFactory({});
}

// Not the guiless variant: rendererGetsLatestFrame creates a widget, which needs a QApplication.
PELTO_QTEST_MAIN(TestAVPlayer)
#include "tst_avplayer.moc"
