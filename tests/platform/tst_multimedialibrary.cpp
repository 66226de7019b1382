// Players and recorders as the program gets them: from a plugin loaded when the first one is made.
// Without the plugin each one fails with an error (and one warning); with it they are the real ones, and
// only then is the multimedia library in the process.
#include "platform/media/AVError.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/IAVPlayerBackend.h"
#include "platform/media/MultimediaLibrary.h"
#include "platform/media/SoundPlayer.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Looks through the process's own memory map, where the kernel lists every mapped library by its
// path. A match therefore means the loader has brought the library in, whether asked for directly
// or as a dependency of the plugin.
bool multimediaMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt5Multimedia");
}

} // namespace

class TestMultimediaLibrary : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order they are declared. This one has to come first: it needs
    // a process without the multimedia library, and the next one loads it.
    void missingPluginFailsWithErrors();
    void pluginGivesTheRealOnes();
};

void TestMultimediaLibrary::missingPluginFailsWithErrors()
{
    QVERIFY(!multimediaMapped());
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    // A folder with no plugin in it makes the load fail. The next test sets another folder in the
    // same process and expects the load to work, so a failure remembered here must not outlast the
    // next call of this setter.
    platform::setMultimediaPluginDirForTesting(empty.path());
    // One warning: the failed load is not retried.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Media library not loaded: ")));

    const std::unique_ptr<platform::ISoundPlayer> sound(platform::createSoundPlayer(nullptr));
    QSignalSpy soundErrors(sound.get(), &platform::ISoundPlayer::errorOccurred);
    sound->setMedia(QUrl::fromLocalFile(empty.filePath(QStringLiteral("ding.wav"))));
    sound->setVolume(80);
    sound->play();
    // The wait runs the event loop, so the error may come during play() or later. Two errors by
    // the first check would fail as well.
    QTRY_COMPARE(soundErrors.count(), 1);
    QCOMPARE(soundErrors.first().first().value<platform::ISoundPlayer::Error>(),
        platform::ISoundPlayer::ServiceMissingError);
    QCOMPARE(sound->error(), platform::ISoundPlayer::ServiceMissingError);
    QVERIFY(!sound->errorString().isEmpty());
    QCOMPARE(sound->state(), platform::ISoundPlayer::StoppedState);
    // What callers set stays readable.
    QCOMPARE(sound->media(), QUrl::fromLocalFile(empty.filePath(QStringLiteral("ding.wav"))));
    QCOMPARE(sound->volume(), 80);

    const std::unique_ptr<platform::IAudioRecorder> recorder(platform::createAudioRecorder(nullptr));
    QSignalSpy recorderErrors(recorder.get(), &platform::IAudioRecorder::errorOccurred);
    recorder->record();
    QTRY_COMPARE(recorderErrors.count(), 1);
    QVERIFY(!recorder->errorString().isEmpty());
    QVERIFY(recorder->audioInputs().isEmpty());

    const QString clip = empty.filePath(QStringLiteral("clip.mp4"));
    // The clip really exists, so the player's error below cannot come from a missing file.
    QFile file(clip);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not played");
    file.close();
    QtAV::AVPlayer player;
    QSignalSpy playerErrors(&player, &QtAV::AVPlayer::error);
    player.play(clip);
    QTRY_COMPARE(playerErrors.count(), 1);
    QCOMPARE(playerErrors.first().first().value<QtAV::AVError>().error(), QtAV::AVError::FormatError);

    // Three failed attempts, for sound, recorder and player, must not have pulled the library in
    // by another way.
    QVERIFY(!multimediaMapped());
}

void TestMultimediaLibrary::pluginGivesTheRealOnes()
{
    platform::setMultimediaPluginDirForTesting(QStringLiteral(PELTO_PLUGIN_DIR));
    const std::unique_ptr<platform::ISoundPlayer> sound(platform::createSoundPlayer(nullptr));
    // metaObject() is virtual, so this is the class of the object behind the interface. Comparing
    // names keeps the headers of the real classes out of the test.
    QCOMPARE(sound->metaObject()->className(), "platform::QtSoundPlayer");
    // Checked straight after the first object is made, so making a sound player is enough to load
    // the library.
    QVERIFY(multimediaMapped());
    const std::unique_ptr<platform::IAudioRecorder> recorder(platform::createAudioRecorder(nullptr));
    QCOMPARE(recorder->metaObject()->className(), "platform::QtAudioRecorder");
    const std::unique_ptr<QtAV::IAVPlayerBackend> backend = platform::createAVPlayerBackend();
    QCOMPARE(backend->metaObject()->className(), "QtAV::QtMultimediaBackend");
}

PELTO_QTEST_MAIN(TestMultimediaLibrary)
#include "tst_multimedialibrary.moc"
