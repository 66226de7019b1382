#include "core/SignalQueueMgr.h"
#include "tests/support/TestMain.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QThread>
#include <QWidget>

#include <functional>

Q_DECLARE_METATYPE(QKeyEvent *)

namespace {

QStringList s_infoLines;
QtMessageHandler s_previous = nullptr;

void captureHandler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (type == QtInfoMsg)
        s_infoLines << msg;
    if (s_previous)
        s_previous(type, ctx, msg);
}

using Publish = std::function<void(SignalQueueMgr *)>;

struct Row
{
    const char *tag;
    Publish publish;
    QMetaMethod signal;
    QVariantList args;
    const char *logLine; // nullptr: the operation logs nothing
};

QWidget *const kWidget = reinterpret_cast<QWidget *>(quintptr(0x1000));
QKeyEvent *const kKeyEvent = reinterpret_cast<QKeyEvent *>(quintptr(0x2000));

template<typename Signal> QMetaMethod sig(Signal s)
{
    return QMetaMethod::fromSignal(s);
}

QList<Row> rows()
{
    using H = SignalQueueMgr;
    const QString a = QStringLiteral("1001");
    const QString b = QStringLiteral("/tmp/a.png");
    return {
        {"videoplayer start", &H::signalVideoPlayerStart, sig(&H::signal_videoplayer_start), {},
            "signalVideoPlayerStart"},
        {"audio list closed", &H::signalAudioListWidgetClosed, sig(&H::signal_audio_list_widget_closed), {},
            "signalAudioListWidgetClosed"},
        {"class widget closed", &H::signalClassWidgetClosed, sig(&H::signal_class_widget_closed), {},
            "signalClassWidgetClosed"},
        {"classroom close", &H::signalClassroomClose, sig(&H::signal_classroom_close), {}, "signalClassroomClose"},
        {"classroom open", &H::signalClassroomOpen, sig(&H::signal_classroom_open), {}, "signalClassroomOpen"},
        {"screen sharing", &H::signalScreenSharingStart, sig(&H::signal_screen_sharing_start), {},
            "signalScreenSharingStart"},
        {"audio play", &H::signalAudioPlay, sig(&H::signal_audio_play), {}, "signalAudioPlay"},
        {"login ok", &H::signalOnLoginOk, sig(&H::signal_on_login_ok), {}, "signalOnLoginOk"},
        {"student video play", &H::signalStudentVideoPlay, sig(&H::signal_student_video_play), {},
            "signalStudentVideoPlay"},
        {"switch mode", [](H *h) { h->signalSwitchMode(3); }, sig(&H::signal_switchClassMode), {3},
            "signalSwitchMode, mode:3"},
        {"key event", [](H *h) { h->signalKeyEvent(kKeyEvent); }, sig(&H::signal_keyEvent),
            {QVariant::fromValue(kKeyEvent)}, "signalKeyEvent"},
        {"playing video", [](H *h) { h->signalplayingVideo(true); }, sig(&H::signal_playingVideo), {true},
            "signalplayingVideo, bPlaying:1"},
        {"stopped video", [](H *h) { h->signalplayingVideo(false); }, sig(&H::signal_playingVideo), {false},
            "signalplayingVideo, bPlaying:0"},
        {"re-enter", &H::signalReEnterClassroom, sig(&H::signal_classroom_reEnter), {}, "signalReEnterClassroom"},
        {"logout mqtt", &H::signalLogoutMqttToReEnterClassroom, sig(&H::signal_logoutMqttToReEnterClassroom), {},
            "signalLogoutMqttToReEnterClassroom"},
        {"detecting open", [](H *h) { h->signalDetectingWidget_open(kWidget); }, sig(&H::signal_detectingWidget_open),
            {QVariant::fromValue(kWidget)}, "signalDetectingWidget_open"},
        {"detecting closed", &H::signalDetectingWidget_closed, sig(&H::signal_detectingWidget_closed), {},
            "signalDetectingWidget_closed"},
        {"device setting", &H::signalDeviceSettingInClass, sig(&H::signal_deviceSettingInClass), {},
            "signalDeviceSettingInClass"},
        {"main app closed", &H::signalMainAppClosed, sig(&H::signal_mainAppClosed), {}, "signalMainAppClosed"},
        {"device info", [](H *h) { h->signalUpdateDeviceInfo(1, 2, 3); }, sig(&H::signal_UpdateDeviceInfo), {1, 2, 3},
            "signalUpdateDeviceInfo"},
        {"all app config", &H::signalOnGetAllAppConfig, sig(&H::signal_onGetAllAppConfig), {},
            "signalOnGetAllAppConfig"},
        {"restored", &H::signalRestoredWidget, sig(&H::signal_restoredWidget), {}, "signalRestoredWidget"},
        {"res download icon", &H::signalUpdateResDownloadIcon, sig(&H::signal_updateResDownloadicon), {},
            "signalUpdateResDownloadIcon"},
        {"day and night", [](H *h) { h->signalSwitchDayAndNight(false); }, sig(&H::signal_SwitchDayAndNight), {false},
            "signalSwitchDayAndNight"},
        {"old preview", [a](H *h) { h->signalOldPreviewClicked(a, QStringLiteral("m7"), 2); },
            sig(&H::signal_oldPreviewClicked), {a, QStringLiteral("m7"), 2}, nullptr},
        {"micro class finished", [a](H *h) { h->signalMicroClassFinished(a); }, sig(&H::signal_microClassFinished), {a},
            nullptr},
        {"update class widget", &H::signalUpdateClassWidget, sig(&H::signal_updateClassWidget), {}, nullptr},
        {"cpu alarm", [](H *h) { h->signalCpuResourceAlarm(90u); }, sig(&H::signal_onCpuResourceAlarm), {90u}, nullptr},
        {"student avatar", [a, b](H *h) { h->signalUpdateStudentAvatar(a, b); }, sig(&H::signal_updateStudentAvatar),
            {a, b}, nullptr},
        {"student state", [a](H *h) { h->signalUpdateStudentState(a, true); }, sig(&H::signal_updateStudentState),
            {a, true}, nullptr},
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
    qRegisterMetaType<QKeyEvent *>();
    s_previous = qInstallMessageHandler(captureHandler);
}

void TestSignalQueueMgr::cleanupTestCase()
{
    qInstallMessageHandler(s_previous);
}

void TestSignalQueueMgr::init()
{
    s_infoLines.clear();
}

void TestSignalQueueMgr::signalsInMetaObjectOrder()
{
    // The hub's signals in this order, with these arguments; it has no slots.
    const QStringList expected {
        QStringLiteral("signal_videoplayer_start()"),
        QStringLiteral("signal_audio_list_widget_closed()"),
        QStringLiteral("signal_class_widget_closed()"),
        QStringLiteral("signal_classroom_close()"),
        QStringLiteral("signal_classroom_open()"),
        QStringLiteral("signal_screen_sharing_start()"),
        QStringLiteral("signal_audio_play()"),
        QStringLiteral("signal_on_login_ok()"),
        QStringLiteral("signal_student_video_play()"),
        QStringLiteral("signal_switchClassMode(int)"),
        QStringLiteral("signal_keyEvent(QKeyEvent*)"),
        QStringLiteral("signal_playingVideo(bool)"),
        QStringLiteral("signal_classroom_reEnter()"),
        QStringLiteral("signal_logoutMqttToReEnterClassroom()"),
        QStringLiteral("signal_detectingWidget_open(QWidget*)"),
        QStringLiteral("signal_detectingWidget_closed()"),
        QStringLiteral("signal_deviceSettingInClass()"),
        QStringLiteral("signal_mainAppClosed()"),
        QStringLiteral("signal_UpdateDeviceInfo(int,int,int)"),
        QStringLiteral("signal_onGetAllAppConfig()"),
        QStringLiteral("signal_restoredWidget()"),
        QStringLiteral("signal_monitorSwitchCmd(int)"),
        QStringLiteral("signal_updateResDownloadicon()"),
        QStringLiteral("signal_SwitchDayAndNight(bool)"),
        QStringLiteral("signal_oldPreviewClicked(QString,QString,int)"),
        QStringLiteral("signal_microClassFinished(QString)"),
        QStringLiteral("signal_updateClassWidget()"),
        QStringLiteral("signal_onCpuResourceAlarm(uint)"),
        QStringLiteral("signal_updateStudentAvatar(QString,QString)"),
        QStringLiteral("signal_updateStudentState(QString,bool)"),
        QStringLiteral("signal_openHomeTesting(QString,QString)"),
        QStringLiteral("signal_classroomStarted(QString)"),
    };
    const QMetaObject &meta = SignalQueueMgr::staticMetaObject;
    QStringList signatures;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        QCOMPARE(method.methodType(), QMetaMethod::Signal);
        signatures << QString::fromLatin1(method.methodSignature());
    }
    QCOMPARE(signatures, expected);
}

void TestSignalQueueMgr::publishEmitsAndLogs_data()
{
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
    QVERIFY(r.signal.isValid());
    QSignalSpy spy(hub, r.signal);

    // Published twice: the hub keeps nothing between publishes.
    r.publish(hub);
    r.publish(hub);
    QCOMPARE(spy.count(), 2);
    for (const QList<QVariant> &emitted : qAsConst(spy))
        QCOMPARE(emitted, r.args);
    if (r.logLine)
        QCOMPARE(s_infoLines, (QStringList {QLatin1String(r.logLine), QLatin1String(r.logLine)}));
    else
        QVERIFY2(s_infoLines.isEmpty(), qPrintable(s_infoLines.join(QLatin1Char('|'))));
}

void TestSignalQueueMgr::publishWithoutSubscriberStillLogs()
{
    SignalQueueMgr *hub = SignalQueueMgr::instance();
    hub->signalClassWidgetOpened();
    QCOMPARE(s_infoLines, QStringList {QStringLiteral("signalClassWidgetOpened")});
}

void TestSignalQueueMgr::cpuAlarmFromAnotherThreadArrivesOnGuiThread()
{
    SignalQueueMgr *hub = SignalQueueMgr::instance();
    QList<QThread *> deliveredOn;
    QList<uint> values;
    QObject receiver;
    connect(
        hub, &SignalQueueMgr::signal_onCpuResourceAlarm, &receiver,
        [&](uint value) {
            deliveredOn << QThread::currentThread();
            values << value;
        },
        Qt::DirectConnection);

    std::unique_ptr<QThread> engine(QThread::create([hub] { hub->signalCpuResourceAlarm(77u); }));
    engine->start();
    QVERIFY(engine->wait(5000));
    QTRY_COMPARE(values, QList<uint> {77u});
    QCOMPARE(deliveredOn, QList<QThread *> {QThread::currentThread()});
}

PELTO_QTEST_GUILESS_MAIN(TestSignalQueueMgr)
#include "tst_signalqueuemgr.moc"
