/*
 * Checks the hub object that turns publish calls into Qt signals, with a log line for some of
 * them. A table pairs each publish call with the signal, arguments and log line expected from it,
 * and one test runs through it row by row. A message handler, installed for the whole run,
 * collects the info lines, which are cleared before each function and row. Two further tests pin
 * down the list of signals and the thread on which an alarm raised elsewhere is delivered.
 */
#include "core/SignalQueueMgr.h"
#include "tests/support/TestMain.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QThread>
#include <QWidget>

#include <functional>

namespace {

QStringList s_infoLines;
QtMessageHandler s_previous = nullptr;

// Only info messages are kept, so a warning from Qt cannot upset the exact comparison of lines;
// everything is still passed on to the previous handler.
void captureHandler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (type == QtInfoMsg)
        s_infoLines << msg;
    if (s_previous)
        s_previous(type, ctx, msg);
}

using Publish = std::function<void(SignalQueueMgr *)>;

// One case of the table: the call to make and what has to come out of it.
struct Row
{
    const char *tag;
    // Takes the hub as its argument, so a row can use a member function without parameters
    // directly and needs a lambda only to supply arguments.
    Publish publish;
    QMetaMethod signal;
    // In the order of the signal's parameters, as QSignalSpy records them.
    QVariantList args;
    const char *logLine; // nullptr: the operation logs nothing
};

// A made-up address, not a widget: the run has no GUI application, in which a real QWidget could
// not be created. It may only be passed on and compared, never dereferenced.
QWidget *const kWidget = reinterpret_cast<QWidget *>(quintptr(0x1000));

// Lets a row name its signal by member pointer, so a renamed signal fails to compile instead of
// failing at run time.
template<typename Signal> QMetaMethod sig(Signal s)
{
    return QMetaMethod::fromSignal(s);
}

// Built anew on each call, always in the same order, so an index taken from one list is valid in
// another. The bool signal for playing video has two rows because its value shows up in the log
// line as 1 or 0.
QList<Row> rows()
{
    using H = SignalQueueMgr;
    const QString a = QStringLiteral("1001");
    const QString b = QStringLiteral("/tmp/a.png");
    return {
        {"videoplayer start", &H::signalVideoPlayerStart, sig(&H::signal_videoplayer_start), {},
            "signalVideoPlayerStart"},
        {"class widget closed", &H::signalClassWidgetClosed, sig(&H::signal_class_widget_closed), {},
            "signalClassWidgetClosed"},
        {"classroom close", &H::signalClassroomClose, sig(&H::signal_classroom_close), {}, "signalClassroomClose"},
        {"screen sharing", &H::signalScreenSharingStart, sig(&H::signal_screen_sharing_start), {},
            "signalScreenSharingStart"},
        {"audio play", &H::signalAudioPlay, sig(&H::signal_audio_play), {}, "signalAudioPlay"},
        {"login ok", &H::signalOnLoginOk, sig(&H::signal_on_login_ok), {}, "signalOnLoginOk"},
        {"student video play", &H::signalStudentVideoPlay, sig(&H::signal_student_video_play), {},
            "signalStudentVideoPlay"},
        {"playing video", [](H *h) { h->signalplayingVideo(true); }, sig(&H::signal_playingVideo), {true},
            "signalplayingVideo, bPlaying:1"},
        {"stopped video", [](H *h) { h->signalplayingVideo(false); }, sig(&H::signal_playingVideo), {false},
            "signalplayingVideo, bPlaying:0"},
        {"detecting open", [](H *h) { h->signalDetectingWidget_open(kWidget); }, sig(&H::signal_detectingWidget_open),
            {QVariant::fromValue(kWidget)}, "signalDetectingWidget_open"},
        {"detecting closed", &H::signalDetectingWidget_closed, sig(&H::signal_detectingWidget_closed), {},
            "signalDetectingWidget_closed"},
        {"main app closed", &H::signalMainAppClosed, sig(&H::signal_mainAppClosed), {}, "signalMainAppClosed"},
        {"device info", [](H *h) { h->signalUpdateDeviceInfo(1, 2, 3); }, sig(&H::signal_UpdateDeviceInfo), {1, 2, 3},
            "signalUpdateDeviceInfo"},
        {"all app config", &H::signalOnGetAllAppConfig, sig(&H::signal_onGetAllAppConfig), {},
            "signalOnGetAllAppConfig"},
        {"res download icon", &H::signalUpdateResDownloadIcon, sig(&H::signal_updateResDownloadicon), {},
            "signalUpdateResDownloadIcon"},
        {"day and night", [](H *h) { h->signalSwitchDayAndNight(false); }, sig(&H::signal_SwitchDayAndNight), {false},
            "signalSwitchDayAndNight"},
        {"old preview", [a](H *h) { h->signalOldPreviewClicked(a, QStringLiteral("m7"), 2); },
            sig(&H::signal_oldPreviewClicked), {a, QStringLiteral("m7"), 2}, nullptr},
        {"micro class finished", [a](H *h) { h->signalMicroClassFinished(a); }, sig(&H::signal_microClassFinished), {a},
            nullptr},
        {"cpu alarm", [](H *h) { h->signalCpuResourceAlarm(90u); }, sig(&H::signal_onCpuResourceAlarm), {90u}, nullptr},
        {"home testing", [a, b](H *h) { h->signalOpenHomeTesting(a, b); }, sig(&H::signal_openHomeTesting), {a, b},
            nullptr},
        {"classroom started", [a](H *h) { h->signalClassroomStarted(a); }, sig(&H::signal_classroomStarted), {a},
            nullptr},
    };
}

} // namespace

class TestSignalQueueMgr : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void signalsInMetaObjectOrder();
    void publishEmitsAndLogs_data();
    void publishEmitsAndLogs();
    void publishWithoutSubscriberStillLogs();
    void cpuAlarmFromAnotherThreadArrivesOnGuiThread();
};

void TestSignalQueueMgr::initTestCase()
{
    // Stays in place for all tests; the handler it replaces is kept for passing messages on and
    // for restoring at the end.
    s_previous = qInstallMessageHandler(captureHandler);
}

void TestSignalQueueMgr::cleanupTestCase()
{
    qInstallMessageHandler(s_previous);
}

void TestSignalQueueMgr::init()
{
    // Qt Test calls this before every data row as well, so lines from one row do not count in the
    // next.
    s_infoLines.clear();
}

void TestSignalQueueMgr::signalsInMetaObjectOrder()
{
    // The hub's signals in this order, with these arguments; it has no slots.
    const QStringList expected {
        QStringLiteral("signal_videoplayer_start()"),
        QStringLiteral("signal_class_widget_closed()"),
        QStringLiteral("signal_classroom_close()"),
        QStringLiteral("signal_screen_sharing_start()"),
        QStringLiteral("signal_audio_play()"),
        QStringLiteral("signal_on_login_ok()"),
        QStringLiteral("signal_student_video_play()"),
        QStringLiteral("signal_playingVideo(bool)"),
        QStringLiteral("signal_detectingWidget_open(QWidget*)"),
        QStringLiteral("signal_detectingWidget_closed()"),
        QStringLiteral("signal_syncDevices(QString,QString,QString)"),
        QStringLiteral("signal_mainAppClosed()"),
        QStringLiteral("signal_UpdateDeviceInfo(int,int,int)"),
        QStringLiteral("signal_onGetAllAppConfig()"),
        QStringLiteral("signal_updateResDownloadicon()"),
        QStringLiteral("signal_SwitchDayAndNight(bool)"),
        QStringLiteral("signal_oldPreviewClicked(QString,QString,int)"),
        QStringLiteral("signal_microClassFinished(QString)"),
        QStringLiteral("signal_onCpuResourceAlarm(uint)"),
        QStringLiteral("signal_openHomeTesting(QString,QString)"),
        QStringLiteral("signal_classroomStarted(QString)"),
        QStringLiteral("signal_on_login_started()"),
    };
    // The static meta object is enough here; no hub instance is needed.
    const QMetaObject &meta = SignalQueueMgr::staticMetaObject;
    QStringList signatures;
    // Starts at methodOffset() to skip what is inherited from QObject. The list follows
    // declaration order, so a signal added, moved or given other parameters has to be changed in
    // the expected list too.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // A slot or invokable method added to the class would fail here, before the signatures are
        // compared.
        QCOMPARE(method.methodType(), QMetaMethod::Signal);
        signatures << QString::fromLatin1(method.methodSignature());
    }
    QCOMPARE(signatures, expected);
}

void TestSignalQueueMgr::publishEmitsAndLogs_data()
{
    // Only the index travels through the test data; a Row holds a std::function and would have to
    // be declared as a meta-type first.
    QTest::addColumn<int>("row");
    const QList<Row> all = rows();
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(all.at(i).tag) << i;
}

void TestSignalQueueMgr::publishEmitsAndLogs()
{
    QFETCH(int, row);
    const Row r = rows().at(row);
    SignalQueueMgr *hub = SignalQueueMgr::instance();
    // fromSignal() returns an invalid method for a member that is not a signal, and a spy on that
    // would record nothing.
    QVERIFY(r.signal.isValid());
    QSignalSpy spy(hub, r.signal);

    // Published twice: the hub keeps nothing between publishes.
    r.publish(hub);
    r.publish(hub);
    // Two publishes must give two emissions, so a hub that dropped a repeated equal value would
    // fail here.
    QCOMPARE(spy.count(), 2);
    for (const QList<QVariant> &emitted : qAsConst(spy))
        QCOMPARE(emitted, r.args);
    // Each publish writes its own line, two in all. Rows with a null logLine demand silence
    // instead, so adding a log line to such an operation breaks the test.
    if (r.logLine)
        QCOMPARE(s_infoLines, (QStringList {QLatin1String(r.logLine), QLatin1String(r.logLine)}));
    else
        QVERIFY2(s_infoLines.isEmpty(), qPrintable(s_infoLines.join(QLatin1Char('|'))));
}

void TestSignalQueueMgr::publishWithoutSubscriberStillLogs()
{
    // Nothing in this test listens: the line is written all the same.
    SignalQueueMgr *hub = SignalQueueMgr::instance();
    // No spy is attached, unlike in the table test, so the line cannot depend on a connected
    // receiver.
    hub->signalMainAppClosed();
    QCOMPARE(s_infoLines, QStringList {QStringLiteral("signalMainAppClosed")});
}

void TestSignalQueueMgr::cpuAlarmFromAnotherThreadArrivesOnGuiThread()
{
    SignalQueueMgr *hub = SignalQueueMgr::instance();
    QList<QThread *> deliveredOn;
    QList<uint> values;
    QObject receiver;
    // The receiver was declared after the two lists, so it is destroyed first and the connection
    // ends while the captured lists still exist.
    connect(
        hub, &SignalQueueMgr::signal_onCpuResourceAlarm, &receiver,
        [&](uint value) {
            // With a direct connection the lambda runs on whichever thread emits, so this records
            // where the hub emitted. A queued connection would move the call to the receiver's
            // thread by itself and prove nothing.
            deliveredOn << QThread::currentThread();
            values << value;
        },
        Qt::DirectConnection);

    std::unique_ptr<QThread> engine(QThread::create([hub] { hub->signalCpuResourceAlarm(77u); }));
    engine->start();
    // Blocks this thread without running its event loop, so a delivery queued to it is still
    // pending when the engine thread has ended.
    QVERIFY(engine->wait(5000));
    // Keeps processing events until the value arrives or the time runs out; a plain QCOMPARE would
    // come too early for a queued delivery.
    QTRY_COMPARE(values, QList<uint> {77u});
    // Exactly one entry, this thread: an extra emission on the engine thread would add a second
    // one.
    QCOMPARE(deliveredOn, QList<QThread *> {QThread::currentThread()});
}

PELTO_QTEST_GUILESS_MAIN(TestSignalQueueMgr)
#include "tst_signalqueuemgr.moc"
