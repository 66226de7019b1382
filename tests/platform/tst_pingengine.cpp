/*
 * Checks the ping code from single bytes up to a real ping of the loopback address. The packet
 * tests build requests with IcmpEcho, inspect their layout and checksum, and feed altered copies
 * back to the reply parser, so they need no network. The sequence tests share one process-wide
 * counter, which is why they set it before drawing from it. The last tests run a whole LinuxPing,
 * on an address that answers and on host texts it has to refuse.
 */
#include "platform/ping/IcmpEcho.h"
#include "platform/ping/LinuxPing.h"
#include "tests/support/TestMain.h"

#include <QtEndian>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include <arpa/inet.h>

using namespace pelto::test;

namespace {

// An echo reply as a peer sends it back: our request with type 0, behind an IP header of the
// given length (0: none, as a datagram socket delivers it).
std::vector<quint8> replyDatagram(
    int ipHeaderLength, quint8 type, quint16 identifier, quint16 sequence, quint32 stampMs, quint8 ttl = 64)
{
    // The checksum is not computed again after the type changes, so the rows that expect a reply
    // to be accepted hold only while parseReply() does not verify it.
    IcmpEcho::Request icmp = IcmpEcho::buildRequest(identifier, sequence, stampMs);
    icmp[0] = type;
    std::vector<quint8> datagram(std::size_t(ipHeaderLength), 0);
    if (ipHeaderLength > 0) {
        // The first byte of an IP header holds version 4 in its upper half and the length in
        // 32-bit words in its lower half: 20 bytes give 0x45, 24 give 0x46. Byte 8 is the time to
        // live, so a header here has to be longer than 8 bytes.
        datagram[0] = quint8(0x40 | (ipHeaderLength / 4));
        datagram[8] = ttl;
    }
    datagram.insert(datagram.end(), icmp.begin(), icmp.end());
    return datagram;
}

} // namespace

class TestPingEngine : public QObject
{
    Q_OBJECT
private slots:
    void requestLayout();
    void checksumFoldsToAllOnes_data();
    void checksumFoldsToAllOnes();
    void replyMatching_data();
    void replyMatching();
    void sequenceCounter();
    void sequenceUniqueAcrossThreads();
    void loopbackAnswers();
    void badHostTexts_data();
    void badHostTexts();
};

void TestPingEngine::requestLayout()
{
    // The bytes of each value differ, so a swapped byte order would show. The 44 bytes are 8 of
    // ICMP header, 4 of time stamp and 32 zero bytes of data. The checksum in bytes 2 and 3 is
    // left to the next test.
    const IcmpEcho::Request packet = IcmpEcho::buildRequest(0x1234, 0xbeef, 0xa1b2c3d4);
    QCOMPARE(int(packet.size()), 44);
    QCOMPARE(int(packet[0]), 8);
    QCOMPARE(int(packet[1]), 0);
    QCOMPARE(qFromLittleEndian<quint16>(packet.data() + 4), quint16(0x1234));
    QCOMPARE(qFromLittleEndian<quint16>(packet.data() + 6), quint16(0xbeef));
    QCOMPARE(qFromLittleEndian<quint32>(packet.data() + 8), quint32(0xa1b2c3d4));
    for (int i = 12; i < 44; ++i)
        QCOMPARE(int(packet[std::size_t(i)]), 0);
}

void TestPingEngine::checksumFoldsToAllOnes_data()
{
    QTest::addColumn<uint>("identifier");
    QTest::addColumn<uint>("sequence");
    QTest::addColumn<uint>("stamp");
    QTest::newRow("zeros") << 0u << 0u << 0u;
    QTest::newRow("carries twice") << 0xffffu << 0xffffu << 0xffffffffu;
    QTest::newRow("typical") << 4242u << 1u << 123456u;
}

void TestPingEngine::checksumFoldsToAllOnes()
{
    QFETCH(uint, identifier);
    QFETCH(uint, sequence);
    QFETCH(uint, stamp);
    const IcmpEcho::Request packet = IcmpEcho::buildRequest(quint16(identifier), quint16(sequence), stamp);
    // The ones'-complement sum of all 22 words, the checksum included, is 0xffff.
    quint32 sum = 0;
    // Words are read in the machine's own byte order. That does not matter to the result, as
    // 0xffff is the same with its bytes swapped. memcpy() avoids a misaligned read.
    for (std::size_t i = 0; i < packet.size(); i += 2) {
        quint16 word;
        std::memcpy(&word, packet.data() + i, 2);
        sum += word;
    }
    // Adds the carries back in until none is left. For the row of all ones on a little-endian
    // machine, the words without the checksum add up to 0x40004, which folds to 0x0008, so the
    // checksum is 0xfff7. With it the sum is 0x4fffb, and 0xfffb + 4 gives 0xffff.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    QCOMPARE(sum, quint32(0xffff));
    // A checksum taken over a packet that already holds its own is the complement of 0xffff, so
    // zero means intact.
    QCOMPARE(IcmpEcho::checksum(packet.data(), packet.size()), quint16(0));
}

void TestPingEngine::replyMatching_data()
{
    QTest::addColumn<int>("ipHeader");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("identifier");
    QTest::addColumn<int>("sequence");
    QTest::addColumn<int>("cut"); // bytes taken off the end
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain IP header") << 20 << 0 << 77 << 9 << 0 << true;
    QTest::newRow("IP header with options") << 24 << 0 << 77 << 9 << 0 << true;
    QTest::newRow("datagram socket, no IP header") << 0 << 0 << 77 << 9 << 0 << true;
    QTest::newRow("another identifier") << 20 << 0 << 78 << 9 << 0 << false;
    QTest::newRow("our own request echoed") << 20 << 8 << 77 << 9 << 0 << false;
    QTest::newRow("another sequence") << 20 << 0 << 77 << 10 << 0 << false;
    // Of 20 + 44 = 64 bytes 31 are left: the IP header, the 8 bytes of ICMP header and 3 of the 4
    // stamp bytes.
    QTest::newRow("cut inside the time stamp") << 20 << 0 << 77 << 9 << 33 << false;
    // The ICMP part does start at byte 16, as the length field says, so the length alone is the
    // reason to refuse it.
    QTest::newRow("header length field below 20") << 16 << 0 << 77 << 9 << 0 << false;
}

void TestPingEngine::replyMatching()
{
    QFETCH(int, ipHeader);
    QFETCH(int, type);
    QFETCH(int, identifier);
    QFETCH(int, sequence);
    QFETCH(int, cut);
    QFETCH(bool, accepted);
    std::vector<quint8> datagram = replyDatagram(ipHeader, quint8(type), quint16(identifier), quint16(sequence), 1000);
    datagram.resize(datagram.size() - std::size_t(cut));
    PingReply reply;
    // A marker value, to show that a refused datagram leaves the caller's reply untouched.
    reply.roundTripMs = 555;
    const bool withIp = ipHeader > 0;
    QCOMPARE(IcmpEcho::parseReply(datagram.data(), datagram.size(), withIp, 77, 9, 1042, &reply), accepted);
    if (!accepted) {
        QCOMPARE(reply.roundTripMs, 555); // left as it was
        return;
    }
    QCOMPARE(reply.sequence, quint16(9));
    // The request was stamped 1000 and parsed at 1042. The time comes from the stamp in the
    // packet, not from a stored start time.
    QCOMPARE(reply.roundTripMs, 42);
    QCOMPARE(reply.dataBytes, 32);
    // Without an IP header there is nowhere to read the time to live from, and 0 is reported.
    QCOMPARE(reply.ttl, withIp ? 64 : 0);
}

void TestPingEngine::sequenceCounter()
{
    // The value set is the last one used, so the next draw is one higher. After 65535 the 16-bit
    // counter goes on with 0, which is a sequence number like the others.
    IcmpEcho::setSequenceForTesting(0);
    QCOMPARE(IcmpEcho::nextSequence(), quint16(1));
    QCOMPARE(IcmpEcho::nextSequence(), quint16(2));
    IcmpEcho::setSequenceForTesting(65534);
    QCOMPARE(IcmpEcho::nextSequence(), quint16(65535));
    QCOMPARE(IcmpEcho::nextSequence(), quint16(0));
    QCOMPARE(IcmpEcho::nextSequence(), quint16(1));
}

void TestPingEngine::sequenceUniqueAcrossThreads()
{
    IcmpEcho::setSequenceForTesting(0);
    // Two threads draw 30000 numbers each: less than a full turn, so every number is distinct.
    constexpr int kEach = 30000;
    std::vector<quint16> first(kEach), second(kEach);
    std::atomic<bool> go {false};
    auto draw = [&go](std::vector<quint16> &into) {
        // Both threads spin here until the flag is set, so that their draws overlap. Otherwise the
        // first could be done before the second has started.
        while (!go.load()) { }
        for (quint16 &value : into)
            value = IcmpEcho::nextSequence();
    };
    std::thread a(draw, std::ref(first));
    std::thread b(draw, std::ref(second));
    go = true;
    a.join();
    b.join();
    // A set drops duplicates, so a number handed out twice makes it smaller than 60000. That is
    // below the 65536 values of a full turn.
    std::set<quint16> all(first.begin(), first.end());
    all.insert(second.begin(), second.end());
    QCOMPARE(int(all.size()), 2 * kEach);
}

void TestPingEngine::loopbackAnswers()
{
    LinuxPing engine;
    QVERIFY(engine.isReady());
    PingReply reply;
    // The engine may use either of two methods, and the message on failure tells which one it was.
    // The reply has to come within the 1500 ms allowed.
    QVERIFY2(engine.ping("127.0.0.1", &reply, 1500),
        engine.mode() == LinuxPing::Mode::IcmpDatagram ? "ICMP datagram socket" : "TCP connect");
    QVERIFY(reply.roundTripMs >= 0);
    QVERIFY(reply.roundTripMs < 1500);
}

void TestPingEngine::badHostTexts_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::newRow("a name, not an address") << QByteArray("localhost");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("out of range") << QByteArray("127.0.0.300");
}

void TestPingEngine::badHostTexts()
{
    QFETCH(QByteArray, host);
    LinuxPing engine;
    PingReply reply;
    // Host names are not resolved: the text has to be a numeric address. A null pointer is refused
    // in the same way as a bad text.
    QVERIFY(!engine.ping(host.constData(), &reply, 100));
    QVERIFY(!engine.ping(nullptr, &reply, 100));
    // No measured time can be -1: a successful ping gives 0 or more.
    QCOMPARE(reply.roundTripMs, -1);
}

PELTO_QTEST_GUILESS_MAIN(TestPingEngine)
#include "tst_pingengine.moc"
