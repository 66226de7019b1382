// The media control utilities of both trees: state machine, button images, signals, the mixing calls
// that reach the engine proxy, sliders and labels, the end guard and the whole durations.
#include "media/AudioMediaWithAgoraMixingControlUtil.h"
#include "media/MediaWithAgoraMixingControlUtil.h"
#include "net/RequestAudioInfos.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/MultimediaLibrary.h"
#include "platform/media/SoundPlayer.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "tests/support/FakeAVPlayerBackend.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/StyleSheetUtil.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimerEvent>

using pelto::test::FakeAVPlayerBackend;
using pelto::test::FakeSdkEngine;
using pelto::test::FakeSdkScript;
using pelto::test::MessageCapture;
using pelto::test::TestServices;

namespace {

// A real sound player, as the audio rows make.
std::unique_ptr<platform::ISoundPlayer> makeSoundPlayer()
{
    return std::unique_ptr<platform::ISoundPlayer>(platform::createSoundPlayer(nullptr));
}

// Handed to AVSDK::init in startProxy, which has to answer 0 for it.
const QString kConfig = QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})");
const QString kToolPlay = QStringLiteral("url(:/image/class/tool_start.png)");
const QString kToolPause = QStringLiteral("url(:/image/class/tool_pause.png)");
const QString kAudioPlay = QStringLiteral("url(:/image/class/icon_audio_play.png)");
const QString kAudioPause = QStringLiteral("url(:/image/class/icon_audio_pause.png)");

// Parses the widget's own style sheet and returns the first property called key in a section whose
// name matches exactly. A matching section without the key does not end the search, because a
// later section of the same name may hold it. The "<unset>" result keeps a missing property apart
// from one written with an empty value, which the "icons 99" row relies on.
QString styleValue(const QWidget &widget, const QString &section, const QString &key)
{
    const auto sections = StyleSheetUtil().parse(widget.styleSheet());
    for (const auto &s : sections) {
        if (s.name != section)
            continue;
        for (const auto &p : s.properties) {
            if (p.first == key)
                return p.second.trimmed();
        }
    }
    return QStringLiteral("<unset>");
}

QString borderImage(const QWidget &button)
{
    return styleValue(button, QStringLiteral("QPushButton"), QStringLiteral("border-image"));
}

QString handleColour(const QSlider &slider)
{
    return styleValue(slider, QStringLiteral("QSlider::handle"), QStringLiteral("background-color"));
}

// The widgets and the player a utility is given.
struct Widgets
{
    QPushButton button;
    // QSlider is vertical by default, so the orientation is given here.
    QSlider slider {Qt::Horizontal};
    QLabel cur;
    QLabel total;
};

// Bundles a player on a scripted back-end with the widgets, so a test moves playback time with
// backend->advance() instead of waiting. Utilities are declared after the rig in the tests and are
// therefore destroyed before the player and widgets they point to.
struct VideoRig
{
    explicit VideoRig(qint64 durationMs = 60000, bool hasAudio = true)
    {
        FakeAVPlayerBackend::Script script;
        script.durationMs = durationMs;
        script.hasAudio = hasAudio;
        auto owned = std::make_unique<FakeAVPlayerBackend>(script);
        // The raw pointer has to be taken before the move, since owned is null afterwards. The
        // player owns the back-end from then on, so this pointer must not be used once the player
        // is gone.
        backend = owned.get();
        player = std::make_unique<QtAV::AVPlayer>(std::move(owned));
    }
    FakeAVPlayerBackend *backend;
    std::unique_ptr<QtAV::AVPlayer> player;
    Widgets w;
};

// Used where a message must appear an exact number of times, for instance once for arming the
// guard but three times for three late ticks.
int countOf(const MessageCapture &capture, const QString &text)
{
    return capture.messages().count(text);
}

} // namespace

class TestMediaControlUtil : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void formatPlayTime_data();
    void formatPlayTime();
    void threePresses_data();
    void threePresses();
    void endGuardDefaults();
    void endGuardResetsOnceWhileBound();
    void endGuardAfterNormalEnd();
    void endGuardTicksOnItsTimer();
    void positionZeroChangesNothing();
    void sliderRanges();
    void audioHandleColourOnlyOnChange();
    void sliderSeeksWhilePlaying();
    void playerErrorsAreLogged();
    void resetWithoutPlayerWarns();
    void avinfoDurations_data();
    void avinfoDurations();
    void serviceDurationForOwnFileOnly();

private:
    void startProxy(bool withEngines);
    // Shared with the registered engine factories: a test puts scripted results in before the
    // engine starts and reads the journal of engine calls afterwards.
    std::shared_ptr<FakeSdkScript> m_script;
    QTemporaryDir m_dir;
    QString m_file;
};

void TestMediaControlUtil::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The players need a file that exists, because a path that cannot be opened is reported as an
    // error. Its bytes do not matter, since the back-end is scripted. QFile flushes and closes it
    // when f goes out of scope.
    m_file = m_dir.filePath(QStringLiteral("video.mp4"));
    QFile f(m_file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("fake");
    pelto::test::trustTestCa();
}

// Qt Test runs this before every test function and every data row. The SDK memory, the engine
// factories and the proxy outlive a single row, so they are cleared here, and a new script gives
// each row an empty journal and no scripted results.
void TestMediaControlUtil::init()
{
    SdkMemory::reset();
    AVSDK::SDKGroup::clearEngineFactories();
    TestServices::reset<SDKProxy>();
    m_script = std::make_shared<FakeSdkScript>();
}

// Runs in the reverse order of init(): the proxy goes first, while the factories and the SDK
// memory it was started with are still in place.
void TestMediaControlUtil::cleanup()
{
    TestServices::reset<SDKProxy>();
    AVSDK::SDKGroup::clearEngineFactories();
    SdkMemory::reset();
}

// Factories have to be registered before AVSDK::init. Without them init still has to answer 0, and
// the lack of an engine shows up later, when mixing is started, as ret:3. A failing QCOMPARE here
// leaves only this helper and not the calling test, although the test is still marked as failed.
void TestMediaControlUtil::startProxy(bool withEngines)
{
    if (withEngines)
        FakeSdkEngine::registerFactories(m_script);
    QCOMPARE(AVSDK::init(kConfig), 0);
}

// Milliseconds are cut off, not rounded: 59999 ms is 59.999 s and gives 00:59. The hours part
// appears from 3600000 ms on, and 3723000 ms is 3600 + 120 + 3 seconds, hence 01:02:03.
void TestMediaControlUtil::formatPlayTime_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::addRow("zero") << qint64(0) << "00:00";
    QTest::addRow("under a minute") << qint64(59999) << "00:59";
    QTest::addRow("under an hour") << qint64(3599999) << "59:59";
    QTest::addRow("one hour") << qint64(3600000) << "01:00:00";
    QTest::addRow("1h 2m 3s") << qint64(3723000) << "01:02:03";
}

void TestMediaControlUtil::formatPlayTime()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    // The leading :: is needed because the test method of the same name hides the free function
    // inside this class.
    QCOMPARE(::formatPlayTime(ms), text);
}

// Each row describes one run of play, pause, resume and reset. "tree" picks the utility class,
// "engineAnswer" is what the scripted startAudioMixing returns, "mixing" is the exact list of
// mixing calls the engine must have received, and an empty "critical" means that mixing is
// expected to start.
void TestMediaControlUtil::threePresses_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<int>("iconSet");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("engine");
    QTest::addColumn<int>("engineAnswer");
    QTest::addColumn<QString>("playImage");
    QTest::addColumn<QString>("pauseImage");
    QTest::addColumn<QStringList>("mixing");
    QTest::addColumn<QString>("critical");

    const QString file = QStringLiteral("/m/a.mp3");
    const QStringList videoMixing = {"1:startAudioMixing(/m/a.mp3,true)", "1:pauseAudioMixing()",
        "1:resumeAudioMixing()", "1:stopAudioMixing(/m/a.mp3)"};
    // The audio utility differs from the video one in two calls: it starts with false as the
    // second argument, and it ends with stopAllAudioMixing() instead of stopping the one file.
    const QStringList audioMixing = {"1:startAudioMixing(/m/a.mp3,false)", "1:pauseAudioMixing()",
        "1:resumeAudioMixing()", "1:stopAllAudioMixing()"};
    // After a refused start the pause and resume calls still reach the engine, but reset sends no
    // stop. Taking the first three entries therefore drops just the stop call.
    const QStringList videoFailed = videoMixing.mid(0, 3);
    const QStringList audioFailed = audioMixing.mid(0, 3);

    QTest::addRow("video, icons 0") << "video" << 0 << file << true << 0 << kAudioPlay << kAudioPause << videoMixing
                                    << QString();
    QTest::addRow("video, icons 1") << "video" << 1 << file << true << 0 << kToolPlay << kToolPause << videoMixing
                                    << QString();
    // An icon set that matches neither pair of images leaves border-image present but empty. The
    // expected value is "" and not the "<unset>" of styleValue.
    QTest::addRow("video, icons 99") << "video" << 99 << file << true << 0 << ""
                                     << "" << videoMixing << QString();
    QTest::addRow("video, empty path") << "video" << 1 << "" << true << 0 << kToolPlay << kToolPause << QStringList()
                                       << "audioFilePath is empty";
    // The engine's own -7 does not appear in the message: a refusal by the engine is logged as
    // ret:4, while a missing engine in the next row is logged as ret:3.
    QTest::addRow("video, engine refuses") << "video" << 1 << file << true << -7 << kToolPlay << kToolPause
                                           << videoFailed << "startAudioMixing failed, ret:4";
    QTest::addRow("video, no engine") << "video" << 1 << file << false << 0 << kToolPlay << kToolPause << QStringList()
                                      << "startAudioMixing failed, ret:3";
    QTest::addRow("audio") << "audio" << 0 << file << true << 0 << kAudioPlay << kAudioPause << audioMixing
                           << QString();
    QTest::addRow("audio, empty path") << "audio" << 0 << "" << true << 0 << kAudioPlay << kAudioPause << QStringList()
                                       << "audioFilePath is empty";
    QTest::addRow("audio, engine refuses") << "audio" << 0 << file << true << -7 << kAudioPlay << kAudioPause
                                           << audioFailed << "startAudioMixing failed, ret:4";
}

void TestMediaControlUtil::threePresses()
{
    QFETCH(QString, tree);
    QFETCH(int, iconSet);
    QFETCH(QString, file);
    QFETCH(bool, engine);
    QFETCH(int, engineAnswer);
    QFETCH(QString, playImage);
    QFETCH(QString, pauseImage);
    QFETCH(QStringList, mixing);
    QFETCH(QString, critical);
    // The answer has to be in the script before the engine is asked to mix. With 0 nothing is
    // inserted, and the script's default applies.
    if (engineAnswer != 0)
        m_script->results.insert(QStringLiteral("startAudioMixing"), engineAnswer);
    startProxy(engine);

    VideoRig rig;
    // Declared before util, as the rig is, so that both players outlive the utility that holds a
    // pointer to them.
    const auto audioPlayer = makeSoundPlayer();
    std::unique_ptr<QObject> util;
    QStringList signalsSeen;
    std::function<void()> press;
    std::function<bool()> playing;
    std::function<bool()> paused;
    std::function<bool()> muted;
    std::function<void()> finish;
    // The two utilities are handled through their concrete types, so this generic lambda connects
    // the signals of either one and stores its calls in std::function objects. The steps below can
    // then be written once for both trees.
    auto watch = [&](auto *u) {
        using U = std::remove_pointer_t<decltype(u)>;
        connect(u, &U::signal_onPlay, this, [&] { signalsSeen << "play"; });
        connect(u, &U::signal_onPause, this, [&] { signalsSeen << "pause"; });
        connect(u, &U::signal_onResume, this, [&] { signalsSeen << "resume"; });
        connect(u, &U::signal_onFinished, this, [&] { signalsSeen << "finished"; });
        press = [u] { u->onPlayButtonClicked(); };
        playing = [u] { return u->isPlaying(); };
        paused = [u] { return u->isPaused(); };
        finish = [u] { u->reset(); };
    };
    if (tree == QLatin1String("video")) {
        auto *u = new MediaWithAgoraMixingControlUtil;
        util.reset(u);
        // The file is only set, not played, so the first press has to start the player itself. The
        // check after the three presses confirms that it did.
        rig.player->setFile(m_file);
        u->init(rig.player.get(), &rig.w.button, &rig.w.slider, &rig.w.cur, &rig.w.total, iconSet, false);
        u->setIsOnlyLocalhasVoice(true);
        u->setAudioFile(QString(), file);
        watch(u);
        // The player widget mutes its player while the file is mixed.
        rig.backend->setMuted(true);
        muted = [&] { return rig.backend->isMuted(); };
    } else {
        auto *u = new AudioMediaWithAgoraMixingControlUtil;
        util.reset(u);
        u->init(audioPlayer.get(), &rig.w.button, &rig.w.slider, &rig.w.cur, &rig.w.total);
        u->setAudioFile(QStringLiteral("https://files.test/a.mp3"), file);
        watch(u);
        audioPlayer->setMuted(true);
        muted = [&] { return audioPlayer->isMuted(); };
    }

    MessageCapture capture;
    // Each step holds the expected image and the pair isPlaying, isPaused. The second press gives
    // {true, true}: a paused utility still counts as playing, and only the image and isPaused()
    // tell the two states apart.
    const QList<QPair<QString, QPair<bool, bool>>> expected
        = {{pauseImage, {true, false}}, {playImage, {true, true}}, {pauseImage, {true, false}}};
    for (const auto &step : expected) {
        press();
        QCOMPARE(borderImage(rig.w.button), step.first);
        QCOMPARE(playing(), step.second.first);
        QCOMPARE(paused(), step.second.second);
    }
    if (tree == QLatin1String("video")) {
        // The state of the utility is not enough here, as it could change without the player
        // following. After resume the player itself must be running again.
        QVERIFY(rig.player->isPlaying());
        QVERIFY(!rig.player->isPaused());
    }
    // reset() has to emit signal_onFinished, put the play image back and, if mixing had started,
    // stop it. The checks below look at all three.
    finish();
    QVERIFY(!playing());
    QCOMPARE(borderImage(rig.w.button), playImage);
    QCOMPARE(signalsSeen, QStringList({"play", "pause", "resume", "finished"}));
    // The filter keeps journal entries that contain "AudioMixing", so other engine calls made
    // during start-up do not disturb the comparison, while the order and arguments of the mixing
    // calls are compared exactly.
    QCOMPARE(m_script->journal.filter(QStringLiteral("AudioMixing")), mixing);
    const bool started = critical.isEmpty();
    // The warning must appear in each row where mixing did not start, whether the path was empty,
    // the engine refused or there was no engine, and must be absent when it did start.
    QCOMPARE(capture.hasMessage(QtWarningMsg, QStringLiteral("bStartAudioMixing is not started")), !started);
    if (!started)
        QVERIFY2(capture.hasMessage(QtCriticalMsg, critical), qPrintable(capture.text()));
    // A failed start leaves the material audible from the player; a started mix keeps it muted.
    const bool failedStart = critical.startsWith(QLatin1String("startAudioMixing failed"));
    // The empty path is a third case: its critical text does not begin with "startAudioMixing
    // failed", so the mute set before the presses is expected to stay.
    QCOMPARE(muted(), !failedStart);
    QCOMPARE(capture.messages().contains(QStringLiteral("onPlayButtonClicked")), true);
}

void TestMediaControlUtil::endGuardDefaults()
{
    QCOMPARE(MediaControlUtil::kEndGuardIntervalMs, 5000);
    QCOMPARE(MediaControlUtil::kEndGuardMarginMs, 1000);
    MediaControlUtil util;
    // The whole duration starts at 1 and not at 0, so 1 stands for "no duration known yet". A
    // timer id of 0 means that no guard is running, as QObject::startTimer gives non-zero ids for
    // timers it starts.
    QCOMPARE(util.wholeDuration(), 1);
    QCOMPARE(util.notifyInterval(), 1000);
    QCOMPARE(util.endGuardTimer(), 0);
}

// Follows the guard from arming to a late second tick. With a whole duration of 60000 ms and the
// default margin of 1000 ms, the guard starts once the position is past 59000 ms. The video lasts
// 120000 ms, so its own end cannot be what finishes playback here.
void TestMediaControlUtil::endGuardResetsOnceWhileBound()
{
    startProxy(true);
    // The video runs past the mixed audio file's length and never reports its end in time.
    VideoRig rig(120000);
    MediaWithAgoraMixingControlUtil util;
    util.init(rig.player.get(), &rig.w.button, &rig.w.slider, &rig.w.cur, &rig.w.total, 1, false);
    util.setAudioFile(QString(), QStringLiteral("/m/a.mp3"));
    util.updateWholeTime(60000);
    // Positions are reported every 500 ms, which puts one report exactly on the limit at 59000 ms
    // and the next just past it at 59500 ms.
    rig.player->setNotifyInterval(500);
    QSignalSpy finished(&util, &MediaControlUtil::signal_onFinished);
    MessageCapture capture;
    rig.player->setFile(m_file);
    util.onPlayButtonClicked();
    rig.backend->advance(59000);
    // 59000 is exactly 60000 - 1000, and a position equal to the limit must not arm the guard yet.
    QCOMPARE(util.endGuardTimer(), 0);
    rig.backend->advance(500);
    const int timer = util.endGuardTimer();
    QVERIFY(timer != 0);
    rig.backend->advance(3000);
    // Playback goes on to 62500 ms with several more reports past the limit. The same timer id and
    // the single log line show that the guard is not started again on each of them.
    QCOMPARE(util.endGuardTimer(), timer);
    QCOMPARE(countOf(capture, QStringLiteral("<VideoPlayer>begin endGuardTimer")), 1);

    // The timer event is sent by hand with the guard's own id, which spares the test the real
    // interval of 5000 ms.
    QTimerEvent tick(timer);
    QCoreApplication::sendEvent(&util, &tick);
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("<VideoPlayer>not meet video end")));
    QCOMPARE(finished.count(), 1);
    // The tick does a full reset: white handle, slider back at its minimum of 1, time at 00:00,
    // player stopped and let go, and one stop call to the engine.
    QCOMPARE(handleColour(rig.w.slider), QStringLiteral("#ffffff"));
    QCOMPARE(rig.w.slider.value(), 1);
    QCOMPARE(rig.w.cur.text(), QStringLiteral("00:00"));
    QVERIFY(util.mediaPlayer() == nullptr);
    QVERIFY(!rig.player->isPlaying());
    QCOMPARE(m_script->journal.filter(QStringLiteral("stopAudioMixing")).size(), 1);

    // The utility no longer has a player after the first tick, so another tick may only log. A
    // second signal_onFinished would tell listeners twice that the same file ended.
    QCoreApplication::sendEvent(&util, &tick);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(countOf(capture, QStringLiteral("maybe already finished")), 1);
}

// Here the video and the whole duration are both 60000 ms, so the guard is armed in the last
// second and the normal end follows right after. Late ticks of that guard must not finish the
// utility a second time.
void TestMediaControlUtil::endGuardAfterNormalEnd()
{
    startProxy(true);
    VideoRig rig(60000);
    MediaControlUtil util;
    util.init(rig.player.get(), &rig.w.button, &rig.w.slider, &rig.w.cur, &rig.w.total, 0, false);
    util.updateWholeTime(60000);
    rig.player->setNotifyInterval(500);
    QSignalSpy finished(&util, &MediaControlUtil::signal_onFinished);
    MessageCapture capture;
    rig.player->play(m_file);
    // The player was started directly and not through the button, so the utility has to be told by
    // hand that it is playing.
    util.onPlay();
    rig.backend->advance(60000);
    QVERIFY(capture.messages().contains(QStringLiteral("reach the end")));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!util.isPlaying());
    // The normal end leaves the guard timer in place, so its ticks keep arriving after the utility
    // has finished. Each of the three sent below is logged and has no other effect.
    QVERIFY(util.endGuardTimer() != 0);
    QTimerEvent tick(util.endGuardTimer());
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendEvent(&util, &tick);
    QCOMPARE(countOf(capture, QStringLiteral("maybe already finished")), 3);
    QCOMPARE(finished.count(), 1);
}

// Unlike the tests above, this one lets the real timer fire. The interval is cut to 1 ms, and with
// a whole duration of 2000 ms and a margin of 1000 ms the position 2000 is past the limit of 1000.
void TestMediaControlUtil::endGuardTicksOnItsTimer()
{
    startProxy(true);
    VideoRig rig(120000);
    MediaControlUtil util;
    util.setEndGuardTiming(1, 1000);
    // All four widgets may be null: the guard and the finished signal have to work without any of
    // them.
    util.init(rig.player.get(), nullptr, nullptr, nullptr, nullptr);
    util.updateWholeTime(2000);
    QSignalSpy finished(&util, &MediaControlUtil::signal_onFinished);
    rig.player->play(m_file);
    util.onPlay();
    rig.backend->advance(2000);
    QVERIFY(util.endGuardTimer() != 0);
    // wait() runs the event loop, without which the timer could not fire, and it returns true only
    // for a signal emitted after the wait began.
    QVERIFY(finished.wait());
    QCOMPARE(finished.count(), 1);
}

// Positions of zero or below are ignored by both utilities. The widgets are given values that a
// handled position would overwrite, so any change shows up.
void TestMediaControlUtil::positionZeroChangesNothing()
{
    VideoRig rig;
    MediaControlUtil video;
    video.init(rig.player.get(), nullptr, &rig.w.slider, &rig.w.cur, nullptr);
    video.updateWholeTime(60000);
    Widgets aw;
    const auto audioPlayer = makeSoundPlayer();
    AudioMediaControlUtil audio;
    audio.init(audioPlayer.get(), nullptr, &aw.slider, &aw.cur, nullptr);
    for (auto *w : {&rig.w, &aw}) {
        w->cur.setText(QStringLiteral("12:34"));
        // The range is set after init and updateWholeTime, which write to the slider too, and
        // before the value, because QSlider clamps a value to its current range.
        w->slider.setRange(0, 100);
        w->slider.setValue(5);
    }
    const QString sheet = aw.slider.styleSheet();
    for (const qlonglong p : {0LL, -1000LL}) {
        video.slot_positionChanged(p);
        audio.slot_positionChanged(p);
    }
    for (auto *w : {&rig.w, &aw}) {
        QCOMPARE(w->cur.text(), QStringLiteral("12:34"));
        QCOMPARE(w->slider.value(), 5);
        QCOMPARE(w->slider.maximum(), 100);
    }
    QCOMPARE(aw.slider.styleSheet(), sheet);
    QCOMPARE(video.endGuardTimer(), 0);
}

// The two utilities count the slider differently. Until the first position arrives, the video
// slider runs to the whole duration in milliseconds; after that it runs in notify intervals.
void TestMediaControlUtil::sliderRanges()
{
    // Video: notify-interval steps of the player's duration, re-set on every position.
    VideoRig rig(60000);
    MediaControlUtil video;
    video.init(rig.player.get(), nullptr, &rig.w.slider, &rig.w.cur, &rig.w.total);
    QCOMPARE(rig.w.slider.minimum(), 1);
    rig.player->play(m_file);
    video.updateWholeTime(30000);
    QCOMPARE(rig.w.slider.maximum(), 30000);
    QCOMPARE(rig.w.total.text(), QStringLiteral("00:30"));
    video.slot_positionChanged(2500);
    QCOMPARE(rig.w.slider.minimum(), 0);
    // 60000 ms of video in steps of 1000 ms gives a maximum of 60, and position 2500 gives 2500 /
    // 1000 = 2. The whole duration of 30000 set above affects the total label but not this
    // maximum.
    QCOMPARE(rig.w.slider.maximum(), 60);
    QCOMPARE(rig.w.slider.value(), 2);
    QCOMPARE(rig.w.cur.text(), QStringLiteral("00:02"));

    // Audio: milliseconds, maximum the whole duration.
    Widgets aw;
    const auto audioPlayer = makeSoundPlayer();
    AudioMediaControlUtil audio;
    audio.init(audioPlayer.get(), nullptr, &aw.slider, &aw.cur, &aw.total);
    QCOMPARE(aw.slider.minimum(), 1);
    audio.onWholeDuation(30000);
    QCOMPARE(aw.slider.maximum(), 30000);
    QCOMPARE(aw.total.text(), QStringLiteral("00:30"));
    audio.slot_positionChanged(2500);
    // The same position of 2500 stays 2500 here, because the audio slider counts milliseconds.
    QCOMPARE(aw.slider.value(), 2500);
    QCOMPARE(handleColour(aw.slider), QStringLiteral("#ff8278"));
    audio.reset();
    QCOMPARE(handleColour(aw.slider), QStringLiteral("#ffffff"));
    QCOMPARE(aw.slider.value(), 1);
}

// The handle is #ff8278 once a position has arrived and #ffffff after reset(). The utility writes
// the style sheet on a change between these two and not on every position.
void TestMediaControlUtil::audioHandleColourOnlyOnChange()
{
    Widgets aw;
    const auto audioPlayer = makeSoundPlayer();
    AudioMediaControlUtil audio;
    audio.init(audioPlayer.get(), nullptr, &aw.slider, nullptr, nullptr);
    audio.onWholeDuation(60000);
    audio.slot_positionChanged(1000);
    QCOMPARE(handleColour(aw.slider), QStringLiteral("#ff8278"));
    // A sheet the utility did not write stays while the colour it wants is unchanged: later ticks
    // neither parse nor write the sheet again.
    const QString marked = QStringLiteral("QSlider::handle\n{\nbackground-color:#000000;\n}\n");
    aw.slider.setStyleSheet(marked);
    for (int p = 2000; p <= 5000; p += 1000)
        audio.slot_positionChanged(p);
    QCOMPARE(aw.slider.styleSheet(), marked);
    // The value has reached 5000, so the four positions were handled and the untouched sheet does
    // not come from ignored calls.
    QCOMPARE(aw.slider.value(), 5000);
    // reset() wants a different colour from the last one, so the sheet is written again and
    // replaces the foreign #000000. The next position then has to bring the playing colour back.
    audio.reset();
    QCOMPARE(handleColour(aw.slider), QStringLiteral("#ffffff"));
    audio.slot_positionChanged(1000);
    QCOMPARE(handleColour(aw.slider), QStringLiteral("#ff8278"));
}

void TestMediaControlUtil::sliderSeeksWhilePlaying()
{
    VideoRig rig(60000);
    MediaControlUtil util;
    util.init(rig.player.get(), nullptr, &rig.w.slider, nullptr, &rig.w.total, 1, true);
    // The signal is emitted directly because QSlider sends sliderMoved when the user drags the
    // handle and not on setValue(). Nothing is playing yet, so no seek may reach the back-end.
    emit rig.w.slider.sliderMoved(7);
    QVERIFY(rig.backend->journal().filter(QStringLiteral("seek")).isEmpty());
    rig.player->play(m_file);
    // No whole duration was given, so the total of 01:00 comes from the player's own 60000 ms.
    QCOMPARE(rig.w.total.text(), QStringLiteral("01:00"));
    rig.player->setNotifyInterval(500);
    QCOMPARE(util.notifyInterval(), 500);
    emit rig.w.slider.sliderMoved(7);
    // The slider value is a number of notify intervals, so 7 steps of 500 ms seek to 3500 ms. The
    // same interval gives the maximum of 60000 / 500 = 120 below.
    QCOMPARE(rig.backend->journal().filter(QStringLiteral("seek")), QStringList {"seek(3500)"});
    QCOMPARE(rig.w.slider.maximum(), 120);
}

void TestMediaControlUtil::playerErrorsAreLogged()
{
    VideoRig rig;
    MediaControlUtil util;
    util.init(rig.player.get(), nullptr, nullptr, nullptr, nullptr);
    util.onPlay();
    MessageCapture capture;
    rig.player->play(QStringLiteral("/nonexistent/v.mp4"));
    QVERIFY(capture.hasMessage(QtCriticalMsg,
        QStringLiteral("slot_mediaplayer_error code:1, description:cannot open file: /nonexistent/v.mp4")));
    // An error is logged but does not end playback for the utility: it keeps the playing state
    // that onPlay() set.
    QVERIFY(util.isPlaying());

    const auto audioPlayer = makeSoundPlayer();
    AudioMediaControlUtil audio;
    audio.init(audioPlayer.get(), nullptr, nullptr, nullptr, nullptr);
    emit audioPlayer->errorOccurred(platform::ISoundPlayer::FormatError);
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("slot_mediaplayer_error error:2")));
}

// A reset before init() has no player to stop. It warns and sends no signal_onFinished, since
// nothing had been playing.
void TestMediaControlUtil::resetWithoutPlayerWarns()
{
    MediaControlUtil util;
    QSignalSpy finished(&util, &MediaControlUtil::signal_onFinished);
    MessageCapture capture;
    util.reset();
    QVERIFY(capture.hasMessage(QtWarningMsg, QStringLiteral("mediaPlayer is null")));
    QCOMPARE(finished.count(), 0);
}

// The answer carries the duration as text in seconds, so "12.5" becomes 12500 ms and the label
// shows 00:12. Text that is not JSON, a missing value, a negative one and an infinite one all have
// to end as 0.
void TestMediaControlUtil::avinfoDurations_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("whole");
    QTest::addColumn<QString>("label");
    QTest::addRow("12.5 s") << QByteArray(R"({"format":{"duration":"12.5"}})") << 12500 << "00:12";
    QTest::addRow("not json") << QByteArray("<html>") << 0 << "00:00";
    QTest::addRow("no duration") << QByteArray(R"({"format":{}})") << 0 << "00:00";
    QTest::addRow("negative") << QByteArray(R"({"format":{"duration":"-3"}})") << 0 << "00:00";
    QTest::addRow("not finite") << QByteArray(R"({"format":{"duration":"inf"}})") << 0 << "00:00";
}

void TestMediaControlUtil::avinfoDurations()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, whole);
    QFETCH(QString, label);
    LocalHttpServer server(pelto::test::serverCertificate(), pelto::test::serverKey());
    server.route(QStringLiteral("/audio/a.mp3"), [answer](const HttpRecordedRequest &r) {
        // The JSON is given only when the query is exactly "avinfo"; any other request for the
        // same path gets a 404 and would leave the utility without the expected duration.
        return r.query == QLatin1String("avinfo") ? HttpCannedAnswer::json(answer) : HttpCannedAnswer(404, "");
    });
    VideoRig rig(120000);
    QObject owner;
    // The utility belongs to owner, which is declared after the rig and so is destroyed before it,
    // taking the utility along while the player still exists.
    auto *util = new MediaWithAgoraMixingControlUtil(&owner);
    util->init(rig.player.get(), nullptr, nullptr, nullptr, &rig.w.total, 0, false);
    util->setAudioFile(server.url(QStringLiteral("/audio/a.mp3")), QStringLiteral("/m/a.mp3"));
    QVERIFY(server.waitForRequests(1));
    // The whole duration starts at 1, so even the rows that expect 0 prove that the answer was
    // received and handled, and do not pass on the initial value.
    QTRY_COMPARE(util->wholeDuration(), whole);
    QCOMPARE(rig.w.total.text(), label);
    // Without a duration there is no guard, even at the end of the video.
    rig.player->play(m_file);
    rig.backend->advance(whole > 0 ? whole : 60000);
    // With 12500 ms the guard limit is 11500 ms and the advance to 12500 passes it. With 0 no
    // position may arm the guard.
    QCOMPARE(util->endGuardTimer() != 0, whole > 1);
}

// RequestAudioInfos is one shared object whose signal reaches all listeners, so a utility has to
// compare the address with its own. An answer for another file must leave the initial 1 and the
// empty label alone.
void TestMediaControlUtil::serviceDurationForOwnFileOnly()
{
    Widgets aw;
    const auto audioPlayer = makeSoundPlayer();
    AudioMediaWithAgoraMixingControlUtil audio;
    audio.init(audioPlayer.get(), nullptr, &aw.slider, nullptr, &aw.total);
    const QString url = QStringLiteral("https://files.test/own.mp3");
    audio.setAudioFile(url, QStringLiteral("/m/own.mp3"));
    emit RequestAudioInfos::instance()->signal_onCurAudioSuccess(QStringLiteral("https://files.test/other.mp3"), 9000);
    QCOMPARE(audio.wholeDuration(), 1);
    QCOMPARE(aw.total.text(), QString());
    emit RequestAudioInfos::instance()->signal_onCurAudioSuccess(url, 12500);
    QCOMPARE(audio.wholeDuration(), 12500);
    QCOMPARE(aw.total.text(), QStringLiteral("00:12"));
    QCOMPARE(aw.slider.maximum(), 12500);
}

// The test class with Q_OBJECT is defined in this .cpp, so its moc file has to be included after
// it.
PELTO_QTEST_MAIN(TestMediaControlUtil)
#include "tst_mediacontrolutil.moc"
