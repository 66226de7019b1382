// The class-cancelled prompt: its form, its sound through the player seam, and its end after its time.
#include "core/Paths.h"
#include "platform/media/AVPlayer.h"
#include "tests/support/FakeAVPlayerBackend.h"
#include "tests/support/TestMain.h"
#include "whiteboard/studentclasscancelprompt.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using pelto::test::FakeAVPlayerBackend;

// Gives each test a player backend it can read and steer, and lets the prompt's own timer end the
// prompt. init() installs a factory that notes every backend it makes, so a test can read what the
// prompt asked of it, or make the sound end or fail. The factory and the hide time are shared by
// all prompts, so cleanup() resets both.
class TestClassCancelPrompt : public QObject
{
    Q_OBJECT
private:
    // In the order the factory made them and not owned here: each goes out as a unique_ptr. The
    // QPointer turns null when its backend is deleted, which goesAfterItsTime() checks.
    QList<QPointer<FakeAVPlayerBackend>> m_players;

private slots:
    void init();
    void cleanup();
    void form();
    void playsItsSoundAtOnce();
    void goesAfterItsTime_data();
    void goesAfterItsTime();
    void twoPromptsEachWithItsOwnTime();
};

void TestClassCancelPrompt::init()
{
    // Without this, first() and size() would still count the backends of earlier tests.
    m_players.clear();
    QtAV::AVPlayer::setBackendFactory([this] {
        auto backend = std::make_unique<FakeAVPlayerBackend>();
        m_players.append(backend.get());
        return backend;
    });
    // Set before any prompt is made, because the timer is already running when the constructor
    // returns.
    studentclasscancelprompt::setHideAfterMsForTesting(20);
}

void TestClassCancelPrompt::cleanup()
{
    QtAV::AVPlayer::setBackendFactory({});
    studentclasscancelprompt::setHideAfterMsForTesting(0);
    // A null receiver delivers the waiting deleteLater() calls of all objects, so none is left
    // over for the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestClassCancelPrompt::form()
{
    // No event loop runs in this test, so the 20 ms timer cannot fire on this stack object.
    studentclasscancelprompt prompt;
    QVERIFY(prompt.isWindow());
    // The window type bits are masked out, so only the hints are compared, and one hint too many
    // fails as well.
    QCOMPARE(prompt.windowFlags() & ~Qt::WindowType_Mask, Qt::WindowFlags(Qt::FramelessWindowHint));
    QVERIFY(prompt.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!prompt.autoFillBackground());
    QCOMPARE(prompt.size(), QSize(488, 290));
    auto *picture = prompt.findChild<QLabel *>(QStringLiteral("labelCourseCancel"));
    QVERIFY(picture);
    QCOMPARE(picture->minimumSize(), QSize(488, 290));
    QCOMPARE(picture->maximumSize(), QSize(488, 290));
    QVERIFY(picture->text().isEmpty());
    QVERIFY(!QPixmap(QStringLiteral(":/image/class/class_cancel_prompt.png")).isNull());
}

void TestClassCancelPrompt::playsItsSoundAtOnce()
{
    studentclasscancelprompt prompt;
    QCOMPARE(
        studentclasscancelprompt::soundFilePath(), applicationDir() + QStringLiteral("/resources/classcancel.mp3"));
    QCOMPARE(m_players.size(), 1);
    // Playing starts before the prompt is shown.
    QVERIFY(prompt.isHidden());
    QCOMPARE(m_players.first()->volume(), 0.8);
    QCOMPARE(prompt.player()->file(), studentclasscancelprompt::soundFilePath());
    QVERIFY2(QFile::exists(studentclasscancelprompt::soundFilePath()), "the sound is made beside the program");
    // Compared whole and in order, so a second load or play would fail too.
    QCOMPARE(m_players.first()->journal(),
        QStringList({QStringLiteral("load(%1)").arg(studentclasscancelprompt::soundFilePath()), "play"}));
}

void TestClassCancelPrompt::goesAfterItsTime_data()
{
    QTest::addColumn<bool>("soundFails");
    QTest::addColumn<bool>("soundEndsFirst");
    QTest::newRow("sound still playing") << false << false;
    QTest::newRow("sound already over") << false << true;
    QTest::newRow("sound unplayable") << true << false;
}

void TestClassCancelPrompt::goesAfterItsTime()
{
    QFETCH(bool, soundFails);
    QFETCH(bool, soundEndsFirst);
    // On the heap without a parent, as the prompt deletes itself after its time.
    QPointer<studentclasscancelprompt> prompt = new studentclasscancelprompt(nullptr);
    prompt->show();
    QVERIFY(prompt->isVisible());
    QVERIFY(prompt->hideTimer()->isSingleShot());
    QPointer<FakeAVPlayerBackend> player = m_players.first();
    if (soundFails)
        player->failWith(QtAV::AVError::FormatError, QStringLiteral("not a sound"));
    if (soundEndsFirst)
        player->advance(120000);
    // A sound that ended or failed leaves the prompt standing; only the timer takes it away.
    QVERIFY(prompt->isVisible());
    // Connected after the prompt's own handler, so this sees the state that handler left.
    bool hiddenAtTimeout = false;
    connect(prompt->hideTimer(), &QTimer::timeout, this, [&] { hiddenAtTimeout = prompt && prompt->isHidden(); });
    // The timer can fire only inside wait(), so a spy made here does not miss the signal.
    QSignalSpy destroyed(prompt.data(), &QObject::destroyed);
    QVERIFY(destroyed.wait(5000));
    QVERIFY(hiddenAtTimeout);
    QVERIFY(player.isNull()); // the player goes with it
}

void TestClassCancelPrompt::twoPromptsEachWithItsOwnTime()
{
    QCOMPARE(studentclasscancelprompt::kHideAfterMs, 9000);
    // With the override off both prompts get the full 9000 ms, so the test decides which one ends
    // first by restarting its timer with 1 ms.
    studentclasscancelprompt::setHideAfterMsForTesting(0);
    QPointer<studentclasscancelprompt> first = new studentclasscancelprompt(nullptr);
    QCOMPARE(first->hideTimer()->interval(), 9000);
    QVERIFY(first->hideTimer()->isActive());
    QPointer<studentclasscancelprompt> second = new studentclasscancelprompt(nullptr);
    first->show();
    second->show();
    // The first one's time comes: only it goes.
    first->hideTimer()->start(1);
    QSignalSpy firstGone(first.data(), &QObject::destroyed);
    QVERIFY(firstGone.wait(5000));
    QVERIFY(second && second->isVisible());
    QVERIFY(second->hideTimer()->isActive());
    second->hideTimer()->start(1);
    QSignalSpy secondGone(second.data(), &QObject::destroyed);
    QVERIFY(secondGone.wait(5000));
}

PELTO_QTEST_MAIN(TestClassCancelPrompt)
#include "tst_classcancelprompt.moc"
