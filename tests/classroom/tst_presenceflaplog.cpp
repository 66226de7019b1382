// A member who leaves and comes back as fast as she can is answered a few times an interval; her flood must not fill
// the classmates' logs either: what her messages make the class write comes a few lines a second of each kind, with a
// count of what was left out, and a line or two a catch-up, never a line a message.
#include "classroom/ClassSession.h"
#include "classroom/ClassWidget.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "tests/classroom/RoleWindowFixture.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TestMain.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>

using namespace pelto::test;

namespace {

const int kWait = 30000;

// The sanitizer's build runs the same path several times slower: fewer flaps there keep the run within its time.
#ifdef PELTO_ASAN
constexpr int kFlaps = 2500;
#else
constexpr int kFlaps = 10000;
#endif

QString channelTopic()
{
    return QStringLiteral("tp/pelto/signal/channel/%1/message").arg(kClassId);
}

QString peerTopic(const QString &uid)
{
    return QStringLiteral("tp/pelto/signal/p2p/%1/channel/%2").arg(uid, kClassId);
}

QString envelope(int type, const QString &sender, int number, const QJsonObject &data)
{
    const QJsonObject o {{QStringLiteral("version"), 3}, {QStringLiteral("sequence"), number},
        {QStringLiteral("type"), type}, {QStringLiteral("src"), 1}, {QStringLiteral("sender"), sender},
        {QStringLiteral("uuid"), QStringLiteral("f1a90000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'))},
        {QStringLiteral("video_local_play_capability"), 1}, {QStringLiteral("data"), data}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The lines most written, each with its count, digits left out so that one line's kind counts as one.
QString mostWritten(const QStringList &lines)
{
    QMap<QString, int> kinds;
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    for (const QString &line : lines)
        ++kinds[QString(line).replace(digits, QStringLiteral("#")).left(120)];
    QList<QPair<int, QString>> sorted;
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList out;
    for (int i = 0; i < qMin(8, int(sorted.size())); ++i)
        out << QStringLiteral("%1 x %2").arg(sorted.at(i).first).arg(sorted.at(i).second);
    return out.join(QLatin1Char('\n'));
}

} // namespace

class TestPresenceFlapLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RoleWindowFixture::initOnce();
        // Each leave counts at once here, as a will of a member really gone does after its grace.
        ClassSession::setLeaveGraceMsForTesting(0);
    }
    void init() { m_f.setUp(); }
    void cleanup()
    {
        m_f.tearDown();
        TestServices::clock().followSystem();
    }
    void tenThousandFlaps_data();
    void tenThousandFlaps();

private:
    RoleWindowFixture m_f;
};

void TestPresenceFlapLog::tenThousandFlaps_data()
{
    QTest::addColumn<QString>("role");
    QTest::newRow("teacher") << "teacher";
    QTest::newRow("student") << "student";
}

void TestPresenceFlapLog::tenThousandFlaps()
{
    QFETCH(QString, role);
    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    const bool teacher = role == QLatin1String("teacher");
    m_f.useRole(role, teacher ? kTeacherUid : kLeoUid, broker.uri());
    ClassWidget *window = m_f.open<ClassWidget>(sampleClass(), false);
    QVERIFY(window != nullptr);
    MqttImSdk *sdk = MqttImSdk::instance();
    QTRY_VERIFY_WITH_TIMEOUT(sdk->isInChannel(), kWait);
    const QString own = teacher ? kTeacherUid : kLeoUid;
    const QJsonObject join {{"classid", kClassId}, {"supportAnimation", 1}, {"award_version", 3}};
    const QJsonObject leave {{"classid", kClassId}};
    int number = 0;
    // Mia is in class, caught up once.
    sdk->queueArrival(channelTopic(), envelope(111, kMiaUid, ++number, join));
    QTRY_VERIFY_WITH_TIMEOUT(sdk->inbox().pending() == 0 && m_f.room->presenceCatchUps().waitingCount() == 0, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(window->getVideoItemList()->getItemByUid(kMiaUid) != nullptr, kWait);

    // Ten thousand times she leaves and comes back, by every kind of presence, a millisecond of the program's clock
    // each; the library hands the arrivals over as fast as the window takes them.
    TestServices::clock().stop();
    MessageCapture log;
    QElapsedTimer took;
    took.start();
    const int flaps = kFlaps;
    const auto drain = [&] {
        const QDeadlineTimer deadline(kWait);
        while (sdk->inbox().pending() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return sdk->inbox().pending() == 0;
    };
    for (int i = 0; i < flaps; ++i) {
        sdk->queueArrival(channelTopic(), envelope(112, kMiaUid, ++number, leave));
        sdk->queueArrival(channelTopic(), envelope(111, kMiaUid, ++number, join));
        sdk->queueArrival(channelTopic(), envelope(112, kMiaUid, ++number, leave));
        sdk->queueArrival(peerTopic(own), envelope(113, kMiaUid, ++number, join));
        TestServices::clock().advance(1);
        if (i % 100 == 99)
            QVERIFY(drain());
    }
    sdk->queueArrival(channelTopic(), envelope(111, kMiaUid, ++number, join));
    QVERIFY(drain());
    // Her last return is caught up once the clock goes on.
    TestServices::clock().followSystem();
    QTRY_VERIFY_WITH_TIMEOUT(m_f.room->presenceCatchUps().waitingCount() == 0, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(window->getVideoItemList()->getItemByUid(kMiaUid)->isJoined(), kWait);

    const QStringList lines = log.messages();
    qint64 bytes = 0;
    for (const QString &line : lines)
        bytes += line.toUtf8().size() + 1;
    qInfo("%d flaps: %d lines, %lld bytes logged, in %lld ms", flaps, int(lines.size()), bytes, took.elapsed());
    // Each kind of line a few times a second at most, with a count of the rest, and a line or two a catch-up:
    // without that, a line or more for each of her 40,000 messages (about 240,000 lines, 12 MB).
    QVERIFY2(lines.size() < 1500 && bytes < 256 * 1024, qPrintable(mostWritten(lines)));
}

PELTO_QTEST_MAIN(TestPresenceFlapLog)
#include "tst_presenceflaplog.moc"
