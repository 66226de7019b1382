#include "core/JsonText.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "signal/MqttImSdk.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TestMain.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

#ifdef PELTO_ASAN
// The sanitizer keeps freed blocks aside, so resident memory says nothing there; its leak check at exit reports a
// block the parser dropped, and a few messages show that.
constexpr bool kMeasuresMemory = false;
constexpr int kMessages = 20;
#else
constexpr bool kMeasuresMemory = true;
constexpr int kMessages = 400;
#endif

const QString kClassId = QStringLiteral("50001");
const QString kTeacher = QStringLiteral("9");
const QString kMember = QStringLiteral("77777");
const QString kUid = QStringLiteral("42");
// The size of the message that grew a classmate's program by 765 MB in 400 arrivals.
constexpr int kMessageBytes = 240050;
// What 400 such messages may add to this process: a few of them at a time, and the allocator's slack. One message's
// dropped list alone costs the parser about 2 MB.
constexpr qint64 kBoundKib = 64 * 1024;

qint64 residentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QString channelTopic()
{
    return QStringLiteral("tp/pelto/signal/channel/%1/message").arg(kClassId);
}

// An object holding one key twice, spelt firstKey and then secondKey: first a list of zeros long enough that the
// whole text is about size bytes, then a number. The parser keeps the number and leaks the list.
QByteArray objectWithKeyTwice(const QByteArray &firstKey, const QByteArray &secondKey, int size)
{
    const QByteArray head = "{\"" + firstKey + "\":[";
    const QByteArray tail = "0],\"" + secondKey + "\":0}";
    const int zeros = qMax(0, (size - head.size() - tail.size()) / 2);
    QByteArray text = head;
    text.reserve(size + 16);
    for (int i = 0; i < zeros; ++i)
        text += "0,";
    return text + tail;
}

// The envelope of a member's message with the given data, as it arrives: numbered, so that none is a repeat.
QByteArray envelope(int type, int number, const QByteArray &data)
{
    return "{\"version\":3,\"sequence\":" + QByteArray::number(number) + ",\"type\":" + QByteArray::number(type)
        + ",\"src\":1,\"sender\":\"" + kMember.toUtf8() + "\",\"uuid\":\"5b7f3c1e-0000-4000-8000-"
        + QByteArray::number(number).rightJustified(12, '0') + "\",\"video_local_play_capability\":1,\"data\":" + data
        + "}";
}

// A drawing whose objectdetail, a JSON text of its own, holds the repeated key.
QByteArray drawingWithDetail(int number, const QByteArray &detail)
{
    const QJsonObject data {{QStringLiteral("objecttype"), 1}, {QStringLiteral("atPage"), 1},
        {QStringLiteral("classid"), kClassId}, {QStringLiteral("mtlid"), QString()},
        {QStringLiteral("objectdetail"), QString::fromUtf8(detail)}};
    return envelope(300, number, QJsonDocument(data).toJson(QJsonDocument::Compact));
}

const QByteArray kBom("\xef\xbb\xbf");
const QByteArray kGrinning("\xf0\x9f\x98\x80");

} // namespace

using pelto::test::TestServices;

// One member sends a message with a key spelt twice so that the two spellings read as one key: Qt's parser keeps the
// last value and never frees the first. The classmate's arrival path (the MQTT inbox and the dispatcher) must refuse
// it before that parser sees it, however the key is spelt and at whatever depth, also inside a JSON text carried as a
// string; the process's resident memory tells.
class TestRepeatedKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void bareParserLeaks();
    void arrivalsCostNoMemory_data();
    void arrivalsCostNoMemory();

private:
    MqttImSdk *sdk() { return MqttImSdk::instance(); }
};

void TestRepeatedKeys::initTestCase()
{
    registerProtocolMetaTypes();
}

void TestRepeatedKeys::init()
{
    // The dispatcher listens to the MQTT client that exists when it is made: the client first.
    TestServices::reset<MqttImSdk, SendAndReceiveMsg>();
    SendAndReceiveMsg::instance()->setClassMembers(kClassId, kTeacher, {kTeacher, kUid, kMember});
}

// The yardstick: the bare parser on these texts grows this process by far more than the bound, so the bound would
// catch a spelling that slips through.
void TestRepeatedKeys::bareParserLeaks()
{
    if (!kMeasuresMemory)
        QSKIP("resident memory is not measured under the address sanitizer");
    const QByteArray text
        = envelope(1, 1, objectWithKeyTwice("\\ufeffpad", kBom + "pad", kMessageBytes - envelope(1, 1, {}).size()));
    const qint64 before = residentKib();
    const int parses = 50;
    for (int i = 0; i < parses; ++i)
        QCOMPARE(QJsonDocument::fromJson(text).object().size(), 8);
    const qint64 grown = residentKib() - before;
    qInfo("the bare parser: %d texts of %d bytes grew this process by %.1f MB", parses, int(text.size()),
        double(grown) / 1024.0);
    QVERIFY2(grown > kBoundKib, qPrintable(QStringLiteral("grown by %1 KiB only").arg(grown)));
}

void TestRepeatedKeys::arrivalsCostNoMemory_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("firstKey");
    QTest::addColumn<QByteArray>("secondKey");
    QTest::addColumn<bool>("nested");
    QTest::newRow("byte order mark escaped, then raw") << 1 << QByteArray("\\ufeffpad") << kBom + "pad" << false;
    QTest::newRow("byte order mark raw, then escaped") << 1 << kBom + "pad" << QByteArray("\\ufeffpad") << false;
    QTest::newRow("surrogate pair escaped, then raw")
        << 1 << QByteArray("\\ud83d\\ude00pad") << kGrinning + "pad" << false;
    QTest::newRow("unknown escape") << 1 << QByteArray("\\pad") << QByteArray("pad") << false;
    QTest::newRow("in a drawing's objectdetail") << 300 << QByteArray("\\ufeffpad") << kBom + "pad" << true;
}

void TestRepeatedKeys::arrivalsCostNoMemory()
{
    QFETCH(int, type);
    QFETCH(QByteArray, firstKey);
    QFETCH(QByteArray, secondKey);
    QFETCH(bool, nested);

    // Counted, not kept: a spy's copies of the texts would be the growth measured.
    QObject context;
    int handed = 0;
    int refusedWhole = 0;
    connect(sdk(), &MqttImSdk::signal_messageArrived, &context,
        [&](const QString &, const ImMsgParsing::ParsedMsg &parsed) {
            ++handed;
            refusedWhole += parsed.error == QJsonParseError::IllegalValue ? 1 : 0;
        });
    int drawn = 0;
    int detailRefused = 0;
    connect(SendAndReceiveMsg::instance(), &SendAndReceiveMsg::signal_receiveDrawMsg, &context,
        [&](const ImMsgInfo &, const DrawUnitData &draw) {
            ++drawn;
            detailRefused += parseJsonText(draw.objectdetail.toUtf8()).isNull() ? 1 : 0;
        });
    const auto message = [&](int number) {
        if (nested) {
            const int around = drawingWithDetail(number, {}).size();
            return drawingWithDetail(number, objectWithKeyTwice(firstKey, secondKey, kMessageBytes - around));
        }
        const int around = envelope(type, number, {}).size();
        return envelope(type, number, objectWithKeyTwice(firstKey, secondKey, kMessageBytes - around));
    };
    // One arrival at a time, as the library hands them over, each handled before the next.
    const auto arrive = [&](int number) {
        const qint64 arrived = sdk()->inbox().arrived();
        sdk()->queueArrival(channelTopic(), QString::fromUtf8(message(number)));
        const QDeadlineTimer deadline(30000);
        while ((sdk()->inbox().arrived() == arrived || sdk()->inbox().pending() > 0) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return sdk()->inbox().pending() == 0;
    };
    QVERIFY2(qAbs(message(1).size() - kMessageBytes) < 16, qPrintable(QString::number(message(1).size())));

    // The first arrivals make what every later one reuses.
    for (int i = 0; i < 3; ++i)
        QVERIFY(arrive(i));
    const qint64 before = residentKib();
    for (int i = 3; i < 3 + kMessages; ++i)
        QVERIFY(arrive(i));
    const qint64 grown = residentKib() - before;
    qInfo("%d arrivals of %d bytes grew this process by %.1f MB", kMessages, int(message(1).size()),
        double(grown) / 1024.0);

    QCOMPARE(handed, 3 + kMessages);
    if (nested) {
        // The envelope is sound: the drawing reaches the dispatcher, its detail refused.
        QCOMPARE(refusedWhole, 0);
        QCOMPARE(drawn, 3 + kMessages);
        QCOMPARE(detailRefused, drawn);
    } else {
        // Refused whole: what goes on is a text from nobody that nothing obeys.
        QCOMPARE(refusedWhole, handed);
        QCOMPARE(drawn, 0);
    }
    if (kMeasuresMemory)
        QVERIFY2(grown < kBoundKib, qPrintable(QStringLiteral("grown by %1 KiB").arg(grown)));
}

PELTO_QTEST_GUILESS_MAIN(TestRepeatedKeys)
#include "tst_repeatedkeys.moc"
