// The real back-end (QtMultimedia over GStreamer) on the project's own media, from disk and over https.
// Without the GStreamer plugins the tests skip locally and fail in CI.
#include "platform/media/AVPlayer.h"
#include "platform/media/AudioOutput.h"
#include "platform/media/IAVPlayerBackend.h"
#include "platform/media/VideoOutput.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QFile>
#include <QSignalSpy>

using QtAV::AVPlayer;

namespace {

const QString kMediaDir = QStringLiteral(PELTO_TEST_MEDIA_DIR);
// An upper limit, not a delay: the waits that use it end as soon as their condition holds.
constexpr int kWaitMs = 20000;

QString medium(const char *name)
{
    return kMediaDir + QLatin1Char('/') + QLatin1String(name);
}

QByteArray bytesOf(const char *name)
{
    QFile f(medium(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Searches the whole record instead of its last entry, because another status may follow the end
// of the medium.
bool hasEnd(const QSignalSpy &statuses)
{
    for (const auto &args : statuses) {
        if (args.at(0).value<QtAV::MediaStatus>() == QtAV::EndOfMedia)
            return true;
    }
    return false;
}

} // namespace

// A decoder error on our own media means the GStreamer plugins are missing.
#define REQUIRE_DECODERS(errors)                                                                                       \
    do {                                                                                                               \
        if (!(errors).isEmpty()) {                                                                                     \
            const QString text = (errors).at(0).at(0).value<QtAV::AVError>().string();                                 \
            REQUIRE_NO_ERROR_TEXT(text);                                                                               \
        }                                                                                                              \
    } while (false)

// Has to be a macro: QFAIL and QSKIP return from the function they stand in, and here that must be
// the test itself. For the same reason it fits only in functions that return void.
#define REQUIRE_NO_ERROR_TEXT(text)                                                                                    \
    do {                                                                                                               \
        if (!(text).isEmpty()) {                                                                                       \
            if (qEnvironmentVariableIsSet("CI"))                                                                       \
                QFAIL(qPrintable("media plugins missing: " + (text)));                                                 \
            QSKIP(qPrintable("media plugins missing: " + (text)));                                                     \
        }                                                                                                              \
    } while (false)

// playToEnd() stands outside the slots, so Qt Test does not run it as a test. It is a member
// because its connection uses this object as context.
class TestQtMultimediaBackend : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void playsToTheEndWithRisingPositions();
    void pauseKeepsPosition();
    void silentVideoHasNoAudio();
    void httpsStream_data();
    void httpsStream();

private:
    // Plays file to its end; the first error's text when it fails instead.
    QString playToEnd(AVPlayer &player, const QString &file, QList<qint64> *positions);
};

// Runs once before the tests, and a failure here keeps them from running. With the files known to
// exist, a later error cannot be blamed on a missing one. The test CA has to be trusted before the
// first https player connects.
void TestQtMultimediaBackend::initTestCase()
{
    for (const char *name : {"tone-video.mp4", "silent-video.mp4"})
        QVERIFY2(QFile::exists(medium(name)), name);
    pelto::test::trustTestCa();
}

// An empty result means success, which is what REQUIRE_NO_ERROR_TEXT expects. Every position
// reported on the way is appended to the caller's list.
QString TestQtMultimediaBackend::playToEnd(AVPlayer &player, const QString &file, QList<qint64> *positions)
{
    // The spies are set up before play(), since signals sent during that call would otherwise be
    // lost.
    QSignalSpy errors(&player, &AVPlayer::error);
    QSignalSpy statuses(&player, &AVPlayer::mediaStatusChanged);
    connect(&player, &AVPlayer::positionChanged, this, [positions](qint64 p) { *positions << p; });
    player.play(file);
    // A player that neither plays nor reports an error would send nothing to wait for, so this
    // returns at once instead of using up the whole time limit.
    if (!player.isPlaying() && errors.isEmpty())
        return QStringLiteral("did not start");
    // Runs the event loop, which delivers the player's signals, until the end or an error comes.
    // The error is looked at first below, so it wins even if an end was reported too.
    const bool ended = QTest::qWaitFor([&] { return hasEnd(statuses) || !errors.isEmpty(); }, kWaitMs);
    if (!errors.isEmpty())
        return errors.at(0).at(0).value<QtAV::AVError>().string();
    return ended ? QString() : QStringLiteral("no end of media");
}

void TestQtMultimediaBackend::playsToTheEndWithRisingPositions()
{
    AVPlayer player;
    QCOMPARE(player.backend()->metaObject()->className(), "QtAV::QtMultimediaBackend");
    QtAV::VideoOutput output;
    player.setRenderer(&output);
    // With a report every 200 ms, a clip of 1900 ms or more has room for about nine. The test asks
    // for just three, which leaves slack for a slow machine.
    player.setNotifyInterval(200);
    QSignalSpy started(&player, &AVPlayer::started);
    QSignalSpy stopped(&player, &AVPlayer::stopped);
    QList<qint64> positions;
    REQUIRE_NO_ERROR_TEXT(playToEnd(player, medium("tone-video.mp4"), &positions));
    QVERIFY(!player.isPlaying());
    // Reaching the end has to stop the player by itself, and exactly once, as no stop() is called
    // here.
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(started.count(), 1);
    QVERIFY2(positions.size() >= 3, qPrintable(QString::number(positions.size())));
    // Equal neighbours are allowed: a position may be reported twice, but must not go back.
    for (int i = 1; i < positions.size(); ++i)
        QVERIFY(positions.at(i) >= positions.at(i - 1));
    QVERIFY(positions.last() > 1000);
    QVERIFY(player.duration() >= 1900);
    // Shows that pictures really reached the renderer, and in the clip's own size, and not merely
    // that the clock ran.
    QVERIFY(output.framesReceived() > 0);
    QCOMPARE(output.currentFrame().size(), QSize(320, 240));
}

void TestQtMultimediaBackend::pauseKeepsPosition()
{
    AVPlayer player;
    player.setNotifyInterval(100);
    QSignalSpy errors(&player, &AVPlayer::error);
    QSignalSpy positions(&player, &AVPlayer::positionChanged);
    player.play(medium("tone-video.mp4"));
    // Waits until playback is well under way, so that there is a position to keep. An error ends
    // the wait too, and the next line then decides between a skip and a failure.
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty() || (!positions.isEmpty() && player.position() >= 300), kWaitMs);
    REQUIRE_DECODERS(errors);
    player.pause(true);
    // Paused still counts as playing. Callers have to ask isPaused() to tell the two apart.
    QVERIFY(player.isPlaying());
    QVERIFY(player.isPaused());
    const qint64 at = player.position();
    // Drops what was reported up to the pause. The wait below then has to run its full 600 ms, six
    // times the report interval, without a signal.
    positions.clear();
    // A paused player reports no progress.
    QVERIFY(!positions.wait(600));
    QVERIFY2(qAbs(player.position() - at) < 100, qPrintable(QString::number(player.position() - at)));
    // Rules out that the clip had simply reached its end, which would also keep the position
    // still.
    QVERIFY(player.position() < 1900);
    player.pause(false);
    QVERIFY(!player.isPaused());
    // Made after the player goes on, so the end it sees can only come from the resumed playback.
    QSignalSpy statuses(&player, &AVPlayer::mediaStatusChanged);
    QTRY_VERIFY_WITH_TIMEOUT(hasEnd(statuses), kWaitMs);
}

void TestQtMultimediaBackend::silentVideoHasNoAudio()
{
    struct Case
    {
        const char *file;
        bool audio;
    };
    // The clip with sound is the counter-check: it shows that a missing audio object is due to the
    // missing track and not to the player.
    for (const Case &c : {Case {"silent-video.mp4", false}, Case {"tone-video.mp4", true}}) {
        AVPlayer player;
        QSignalSpy errors(&player, &AVPlayer::error);
        QSignalSpy started(&player, &AVPlayer::started);
        QSignalSpy durations(&player, &AVPlayer::durationChanged);
        player.play(medium(c.file));
        // While the medium opens its tracks are unknown: a caller may already unmute it.
        QVERIFY(player.audio() != nullptr);
        player.audio()->setMute(false);
        // Started and a known duration together show that the medium has been opened. The two
        // signals may come in either order.
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty() || (!started.isEmpty() && !durations.isEmpty()), kWaitMs);
        REQUIRE_DECODERS(errors);
        // audio() is not null while the tracks are unknown and has to turn null once the clip
        // proves silent. That may take a moment longer than the duration, so the check is
        // repeated.
        QTRY_COMPARE_WITH_TIMEOUT(player.audio() != nullptr, c.audio, kWaitMs);
        player.stop();
    }
}

void TestQtMultimediaBackend::httpsStream_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addRow("test CA") << true;
    QTest::addRow("unknown CA") << false;
}

void TestQtMultimediaBackend::httpsStream()
{
    QFETCH(bool, trusted);
    // Certificate and key are picked by the same flag because they have to belong together, or the
    // server could not complete a handshake with any client.
    LocalHttpServer server(trusted ? pelto::test::serverCertificate() : pelto::test::unknownCaServerCertificate(),
        trusted ? pelto::test::serverKey() : pelto::test::unknownCaServerKey());
    server.reply(QStringLiteral("/media/tone-video.mp4"), HttpCannedAnswer::file(bytesOf("tone-video.mp4")));
    AVPlayer player;
    const QString url = server.url(QStringLiteral("/media/tone-video.mp4"));
    // Makes sure the stream is encrypted. Over plain http the certificate would play no part and
    // both rows would prove nothing.
    QVERIFY(url.startsWith(QLatin1String("https://")));
    if (trusted) {
        QList<qint64> positions;
        REQUIRE_NO_ERROR_TEXT(playToEnd(player, url, &positions));
        QVERIFY(!positions.isEmpty());
        // The whole clip has to come in a single request, without a probe beforehand or a second
        // fetch.
        QCOMPARE(server.requestCount(), 1);
        return;
    }
    QSignalSpy errors(&player, &AVPlayer::error);
    QSignalSpy stopped(&player, &AVPlayer::stopped);
    player.play(url);
    // wait() takes notice just of signals sent after it is called, so the error has to come
    // through the event loop and not from within play().
    QVERIFY(errors.wait(kWaitMs));
    QCOMPARE(errors.at(0).at(0).value<QtAV::AVError>().error(), QtAV::AVError::NetworkError);
    QVERIFY(!player.isPlaying());
    // A failed start also reports stopped, once, so a caller that waits for it is not left
    // hanging.
    QCOMPARE(stopped.count(), 1);
    // Either sign will do: the server saw a handshake fail, or no request got through to it.
    QVERIFY(server.failedHandshakes() >= 1 || server.requestCount() == 0);
}

PELTO_QTEST_MAIN(TestQtMultimediaBackend)
#include "tst_qtmultimediabackend.moc"
