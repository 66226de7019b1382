// One member (Mia) leaves and comes back as fast as she can for ten seconds: a leave (112) then a join (111), a
// leave then an answer (113) to the member's own topic, over and over, and stays at the end. The member measured is
// a whole class window with its transports on the broker (the teacher's, then a classmate's in a second run of this
// program), in a class of four students. Measured: what it publishes of what presence makes it send (the answer,
// its 103, the teacher's mode, page, sharing and switched-off functions), where it goes, and the longest stall of its
// event loop. The baseline is what Mia's one plain join costs it; the goal is at most one such catch-up an interval
// (2 s) for her however often she comes and goes, none of it to the whole class, and no stall of a second; and what
// her flood makes the member log: a few lines an interval, not lines a message.

#include "bench/BarePahoClient.h"
#include "bench/BenchHarness.h"
#include "bench/BenchHost.h"
#include "classroom/ClassNewcomers.h"
#include "classroom/WidgetClassRoom.h"
#include "device/CNsLookup.h"
#include "protocol/ProtocolMetaTypes.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "session/GlobalCurrentUser.h"
#include "signal/AgoraIMRtmMgr.h"
#include "signal/MqttImSdk.h"
#include "signal/TencentIMSdk.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/LoopbackSignalling.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestRoles.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const QString kClassId = QStringLiteral("50001");
const QString kTeacherUid = QStringLiteral("9001");
const QString kMiaUid = QStringLiteral("1001");
const QStringList kClassmates {QStringLiteral("1002"), QStringLiteral("1003"), QStringLiteral("1004")};
const int kTickMs = 20;
const QList<int> kPresenceTypes {103, 113, 301, 401, 402, 410, 411};

// Lines are counted, not written: the figure is what the flood adds to the member's log.
std::atomic<qint64> s_logLines {0};
std::atomic<qint64> s_logBytes {0};

ClassInfoEntity classInfo()
{
    ClassInfoEntity info;
    info.class_id = kClassId;
    info.begin_time = QStringLiteral("1700000000");
    info.teacher.tid = kTeacherUid;
    info.teacher.nickname = QStringLiteral("Olsen");
    for (const QString &uid : QStringList {kMiaUid} + kClassmates) {
        ClassUserInfo student;
        student.sid = uid;
        student.nickname = QStringLiteral("student %1").arg(uid);
        info.students.append(student);
    }
    info.material.mid = QStringLiteral("701");
    RtcSdkInfo agora;
    agora.rtc_sdk_type = 1;
    agora.media_key = QStringLiteral("media-key-1");
    agora.rtm_token = QStringLiteral("rtm-token-1");
    info.rtc_sdk_info = agora;
    info.rtc_sdk_info_list = {agora};
    return info;
}

QByteArray envelope(int type, int number, const QJsonObject &data)
{
    const QJsonObject o {{QStringLiteral("version"), 3}, {QStringLiteral("sequence"), number},
        {QStringLiteral("type"), type}, {QStringLiteral("src"), 1}, {QStringLiteral("sender"), kMiaUid},
        {QStringLiteral("uuid"), QStringLiteral("0fe5e0ce-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'))},
        {QStringLiteral("video_local_play_capability"), 1}, {QStringLiteral("data"), data}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// What the measured member publishes of its presence reactions, counted on the broker's side.
struct Published
{
    std::atomic<int> toMia {0};
    std::atomic<int> toClass {0};
    std::atomic<int> elsewhere {0};
    int total() const { return toMia + toClass + elsewhere; }
};

int runRole(const bench::Options &options, const QString &home, bool teacher)
{
    registerProtocolMetaTypes();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        ++s_logLines;
        s_logBytes += text.toUtf8().size() + 1;
    });
    pelto::test::trustTestCa();
    CNsLookup::setResolverForTesting([](const QString &) { return QStringLiteral("127.0.0.1"); });
    pelto::test::MosquittoBroker broker;
    if (!bench::startBroker(broker))
        return 1;
    LocalHttpServer api(pelto::test::serverCertificate(), pelto::test::serverKey());
    api.setFallback([](const HttpRecordedRequest &) {
        return HttpCannedAnswer::json(R"({"errorCode":200,"errorMsg":"","data":{}})");
    });
    const QString own = teacher ? kTeacherUid : kClassmates.first();
    pelto::test::useOnlineRole(
        api.baseUrl(), teacher ? QStringLiteral("teacher") : QStringLiteral("student"), own, broker.uri());
    SdkMemory::reset();
    AVSDK::SDKGroup::clearEngineFactories();
    auto script = std::make_shared<pelto::test::FakeSdkScript>();
    pelto::test::FakeSdkEngine::registerFactories(script);
    AVSDK::init(QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})"));
    SDKProxy::instance()->switchSDK(1);
    pelto::test::LoopbackSignalling loopback;
    AgoraIMRtmMgr::instance()->init(home + QStringLiteral("/rtm.log"));
    TencentIMSdk::instance()->init(home);

    const QByteArray channel = QStringLiteral("tp/pelto/signal/channel/%1/message").arg(kClassId).toUtf8();
    const QByteArray miaTopic = QStringLiteral("tp/pelto/signal/p2p/%1/channel/%2").arg(kMiaUid, kClassId).toUtf8();
    const QByteArray ownTopic = QStringLiteral("tp/pelto/signal/p2p/%1/channel/%2").arg(own, kClassId).toUtf8();
    Published published;
    std::atomic<bool> counting {false};
    BarePahoClient observer(QStringLiteral("observer"));
    observer.setHandler([&](const QByteArray &topic, const QByteArray &payload) {
        const QJsonObject o = QJsonDocument::fromJson(payload).object();
        if (!counting || o.value(QStringLiteral("sender")).toString() != own
            || !kPresenceTypes.contains(o.value(QStringLiteral("type")).toInt()))
            return;
        if (topic == miaTopic)
            ++published.toMia;
        else if (topic == channel)
            ++published.toClass;
        else
            ++published.elsewhere;
    });
    BarePahoClient mia(QStringLiteral("client_student_") + kMiaUid);
    if (!observer.connectTo(broker.uri()) || !observer.subscribe(QStringLiteral("tp/pelto/signal/#"), 1)
        || !mia.connectTo(broker.uri())) {
        std::fprintf(stderr, "the observing or the leaving client could not connect\n");
        return 1;
    }

    auto room = std::make_unique<WidgetClassRoom>();
    room->startClass(classInfo());
    if (!bench::waitFor([] { return MqttImSdk::instance()->isInChannel(); }, 30000)) {
        std::fprintf(stderr, "the class window did not join the class topic\n");
        return 1;
    }
    bench::waitFor([] { return false; }, 1000);

    // The baseline: Mia's one plain join.
    const QJsonObject join {{QStringLiteral("classid"), kClassId}, {QStringLiteral("supportAnimation"), 1},
        {QStringLiteral("award_version"), 3}};
    const QJsonObject leave {{QStringLiteral("classid"), kClassId}};
    int number = 0;
    counting = true;
    mia.publish(channel, envelope(111, ++number, join), 1);
    bench::waitFor([&] { return published.total() > 0; }, 30000);
    bench::waitFor([] { return false; }, 2500);
    const int oneJoin = published.total();
    published.toMia = 0;
    published.toClass = 0;
    published.elsewhere = 0;

    // Mia comes and goes, as fast as the broker takes it.
    qint64 longestStall = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer tick;
    tick.setInterval(kTickMs);
    QObject::connect(
        &tick, &QTimer::timeout, room.get(), [&] { longestStall = qMax(longestStall, sinceTick.restart() - kTickMs); });
    tick.start();
    const int floodMs = options.smoke ? 500 : 10000;
    const int rounds = options.smoke ? 50 : 1000;
    std::atomic<bool> sent {false};
    QElapsedTimer elapsed;
    elapsed.start();
    const qint64 linesBefore = s_logLines;
    const qint64 bytesBefore = s_logBytes;
    std::thread publisher([&] {
        const auto start = std::chrono::steady_clock::now();
        int n = number;
        for (int i = 0; i < rounds; ++i) {
            mia.publish(channel, envelope(112, ++n, leave), 1);
            mia.publish(channel, envelope(111, ++n, join), 1);
            mia.publish(channel, envelope(112, ++n, leave), 1);
            mia.publish(ownTopic, envelope(113, ++n, join), 1);
            std::this_thread::sleep_until(start + std::chrono::microseconds(qint64(floodMs) * 1000 * (i + 1) / rounds));
        }
        mia.publish(channel, envelope(111, ++n, join), 1);
        sent = true;
    });
    bench::waitFor([&] { return sent.load(); }, floodMs * 4 + 60000);
    publisher.join();
    // Handled, and the last catch-up out, once the event loop has been idle for more than an interval.
    bench::waitFor([] { return false; }, 3000);
    tick.stop();
    const double seconds = elapsed.elapsed() / 1000.0;
    counting = false;
    const qint64 logLines = s_logLines - linesBefore;
    const double logKb = double(s_logBytes - bytesBefore) / 1024.0;

    const int messages = rounds * 4 + 1;
    const int intervals = int(seconds * 1000 / ClassNewcomers::kPresenceCatchUpMs) + 2;
    const int allowed = intervals * qMax(1, oneJoin);
    const bool met = published.toClass == 0 && published.elsewhere == 0 && published.total() <= allowed
        && longestStall < 1000 && logKb < 1024;
    const QString who = teacher ? QStringLiteral("teacher") : QStringLiteral("classmate");
    bench::printRow(QStringLiteral("presence: %1 of one member's leaves and joins, to the %2").arg(messages).arg(who),
        QStringLiteral("%1 sent, stall %2 ms, log %3 KB")
            .arg(published.total())
            .arg(longestStall)
            .arg(logKb, 0, 'f', 1),
        QStringLiteral("%1 for one join").arg(oneJoin),
        QString::number(double(published.total()) / qMax(1, oneJoin), 'f', 1),
        QStringLiteral("<= 1 join's a %1 s, 0 to the class, stall < 1 s, log < 1 MB")
            .arg(ClassNewcomers::kPresenceCatchUpMs / 1000),
        options.smoke ? QStringLiteral("-") : (met ? QStringLiteral("yes") : QStringLiteral("no")));
    bench::printDetail(QStringLiteral("presence, %1: %2 messages in %3 s; sent %4 to her, %5 to the class, %6 "
                                      "elsewhere (allowed %7); longest stall %8 ms; %9 log lines, %10 KB")
                           .arg(who)
                           .arg(messages)
                           .arg(seconds, 0, 'f', 1)
                           .arg(published.toMia)
                           .arg(published.toClass)
                           .arg(published.elsewhere)
                           .arg(allowed)
                           .arg(longestStall)
                           .arg(logLines)
                           .arg(logKb, 0, 'f', 1));

    room.reset();
    MqttImSdk::instance()->destroyClient();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::Host host(argc, argv);
    const bench::Options &options = host.options();
    // The role is the program's: the classmate runs in a second run of this program.
    if (options.rest.value(0) == QLatin1String("--classmate"))
        return runRole(options, host.homePath(), false);
    const int teacher = runRole(options, host.homePath(), true);
    QStringList args {QStringLiteral("--classmate")};
    if (options.smoke)
        args.prepend(QStringLiteral("--smoke"));
    const int classmate = QProcess::execute(QCoreApplication::applicationFilePath(), args);
    return teacher != 0 ? teacher : classmate;
}
