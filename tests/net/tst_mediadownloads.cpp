/*
 * Tests media helpers against a local HTTP server: MultiFilesDownloadUtil, which reports one
 * progress figure over several files, and RequestAudioInfos, which collects the durations of voice
 * files in a map from address to milliseconds. parseAudioDuration() is checked separately with a
 * table of good and bad answers. The server is started once and RequestAudioInfos is a single
 * shared instance, so recorded requests and prepared replies outlast a test. The tests therefore
 * use paths of their own and attach fresh spies.
 */
#include "net/BaseEntity.h"
#include "net/MultiFilesDownloadUtil.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "net/RequestAudioInfos.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QSignalSpy>

#include <memory>

class TestMediaDownloads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void emptyListSucceedsAtOnce();
    void twoFilesShareTheProgress();
    void failedFileEndsTheJob();
    void parseDuration_data();
    void parseDuration();
    void durationsAreCollected();
    void emptyFailureIsIgnored();
    void newRequestDropsTheEarlierAnswer();

private:
    // The address is also the key in the duration map, so calling this again with the same name
    // gives the key to look up.
    VoiceMaterial voice(const QString &name) const
    {
        VoiceMaterial v;
        v.voice = m_server->url(QStringLiteral("/audio/") + name);
        return v;
    }
    // The value is placed between quotes because parseAudioDuration() reads a bare number as 0.
    // avinfo("1.5") answers {"format":{"duration":"1.5"}}.
    static HttpCannedAnswer avinfo(const QByteArray &seconds)
    {
        return HttpCannedAnswer::json(R"({"format":{"duration":")" + seconds + R"("}})");
    }

    std::unique_ptr<LocalHttpServer> m_server;
};

void TestMediaDownloads::initTestCase()
{
    m_server = std::make_unique<LocalHttpServer>();
}

// Success is emitted inside download() itself, with no event loop running, so the spies have to be
// attached first.
void TestMediaDownloads::emptyListSucceedsAtOnce()
{
    MultiFilesDownloadUtil util;
    QSignalSpy succeeded(&util, &MultiFilesDownloadUtil::signal_onSuccess);
    QSignalSpy progress(&util, &MultiFilesDownloadUtil::signal_downloadProgress);
    util.download({});
    QCOMPARE(succeeded.count(), 1);
    QCOMPARE(progress.count(), 0);
}

void TestMediaDownloads::twoFilesShareTheProgress()
{
    m_server->reply(QStringLiteral("/v/one.mp4"), HttpCannedAnswer::file("first file"));
    m_server->reply(QStringLiteral("/v/two.mp4"), HttpCannedAnswer::file("second file"));
    MultiFilesDownloadUtil util;
    QList<double> seen;
    connect(&util, &MultiFilesDownloadUtil::signal_downloadProgress, this, [&](double p) { seen << p; });
    QSignalSpy succeeded(&util, &MultiFilesDownloadUtil::signal_onSuccess);

    // Each file reports half-way before its own end (100 %), as a longer transfer would.
    auto halfWay = [&util] {
        const auto holders = util.findChildren<NetWorkDownloadReplyHolder *>();
        for (NetWorkDownloadReplyHolder *h : holders) {
            // The temporary marker in the path picks out the holder whose file is still being
            // fetched; finished ones are passed over.
            if (h->filePath().contains(NetWorkDownloadReplyHolder::kTempMarker)) {
                h->slot_downloadProgress(50, 100);
                // When the first file ends, the holders are searched again, because the one for
                // the second file may not have existed during the first search.
                connect(h, &NetWorkDownloadReplyHolder::signal_onSuccess, h, [&util] {
                    for (NetWorkDownloadReplyHolder *next : util.findChildren<NetWorkDownloadReplyHolder *>()) {
                        if (next->filePath().contains(NetWorkDownloadReplyHolder::kTempMarker))
                            next->slot_downloadProgress(50, 100);
                    }
                });
            }
        }
    };
    util.download({{m_server->url(QStringLiteral("/v/one.mp4")), QStringLiteral("video")},
        {m_server->url(QStringLiteral("/v/two.mp4")), QStringLiteral("video")}});
    halfWay();
    QVERIFY(succeeded.wait(5000));
    // Each of the two files is worth 50 points: half of the first gives 25, its end 50, half of
    // the second 75 and its end 100. A further progress report would add a value and fail the
    // comparison.
    QCOMPARE(seen, QList<double>({25, 50, 75, 100}));
}

void TestMediaDownloads::failedFileEndsTheJob()
{
    m_server->reply(QStringLiteral("/v/missing.mp4"), HttpCannedAnswer::text("no", 404));
    MultiFilesDownloadUtil util;
    QSignalSpy failed(&util, &MultiFilesDownloadUtil::signal_onFailure);
    QSignalSpy succeeded(&util, &MultiFilesDownloadUtil::signal_onSuccess);
    util.download({{m_server->url(QStringLiteral("/v/missing.mp4")), QStringLiteral("video")}});
    QVERIFY(failed.wait(5000));
    // The first signal argument is the code 203, not the HTTP status 404 that the server sent.
    QCOMPARE(failed.first().first().toInt(), 203);
    QCOMPARE(succeeded.count(), 0);
}

// Durations are seconds written as text and come back as whole milliseconds: "12.5" gives 12500.
// Anything unusable gives 0.
void TestMediaDownloads::parseDuration_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("ms");
    QTest::newRow("seconds as text") << R"({"format":{"duration":"12.5"}})" << 12500;
    QTest::newRow("whole seconds") << R"({"format":{"duration":"3"}})" << 3000;
    QTest::newRow("number, not text") << R"({"format":{"duration":12.5}})" << 0;
    // The largest double is about 1.8e308, so this text has no finite value.
    QTest::newRow("beyond double") << R"({"format":{"duration":"1e400"}})" << 0;
    // 2147484 seconds are 2147484000 ms, 353 more than the largest 32-bit int, 2147483647.
    QTest::newRow("beyond int milliseconds") << R"({"format":{"duration":"2147484"}})" << 0;
    QTest::newRow("negative") << R"({"format":{"duration":"-1"}})" << 0;
    QTest::newRow("not a number") << R"({"format":{"duration":"nan"}})" << 0;
    QTest::newRow("words") << R"({"format":{"duration":"long"}})" << 0;
    QTest::newRow("empty format") << R"({"format":{}})" << 0;
    QTest::newRow("format not an object") << R"({"format":"x"})" << 0;
    QTest::newRow("empty root") << "{}" << 0;
    QTest::newRow("not JSON") << "<html>" << 0;
}

void TestMediaDownloads::parseDuration()
{
    QFETCH(QString, answer);
    QFETCH(int, ms);
    QCOMPARE(parseAudioDuration(answer), ms);
}

// The list names a.mp3 twice. The per-file signal comes three times, once per entry, while the map
// holds one value for each address.
void TestMediaDownloads::durationsAreCollected()
{
    m_server->reply(QStringLiteral("/audio/a.mp3"), avinfo("1.5"));
    m_server->reply(QStringLiteral("/audio/b.mp3"), avinfo("oops"));
    QObject receiver;
    QSignalSpy done(RequestAudioInfos::instance(), &RequestAudioInfos::signal_onSuccess);
    QSignalSpy each(RequestAudioInfos::instance(), &RequestAudioInfos::signal_onCurAudioSuccess);
    RequestAudioInfos::instance()->request(&receiver, {voice("a.mp3"), voice("b.mp3"), voice("a.mp3")});
    QVERIFY(done.wait(5000));
    QCOMPARE(each.count(), 3);
    const DurationMap map = done.first().first().value<DurationMap>();
    QCOMPARE(map.value(voice("a.mp3").voice), 1500);
    // value() also returns 0 for a missing key, so contains() is needed to show that the
    // unreadable duration was recorded as 0.
    QVERIFY(map.contains(voice("b.mp3").voice));
    QCOMPARE(map.value(voice("b.mp3").voice), 0);
    QCOMPARE(m_server->lastRequest().query, QStringLiteral("avinfo"));
}

// A default BaseEntity passed to the failure slot raises no signal, while one with code -203 does,
// which brings the count from 0 to 1.
void TestMediaDownloads::emptyFailureIsIgnored()
{
    QSignalSpy failed(RequestAudioInfos::instance(), &RequestAudioInfos::signal_onFailure);
    RequestAudioInfos::instance()->slot_onFailure(BaseEntity());
    QCOMPARE(failed.count(), 0);
    RequestAudioInfos::instance()->slot_onFailure(BaseEntity(-203, QStringLiteral("failed")));
    QCOMPARE(failed.count(), 1);
}

// A second request replaces one still in progress, and the first one's result must not reach the
// signals or the map. The 100 ms delay keeps the early answer pending while the late request is
// made.
void TestMediaDownloads::newRequestDropsTheEarlierAnswer()
{
    m_server->reply(QStringLiteral("/audio/early.mp3"), avinfo("7").delayed(100));
    m_server->reply(QStringLiteral("/audio/late.mp3"), avinfo("2"));
    QObject receiver;
    QSignalSpy done(RequestAudioInfos::instance(), &RequestAudioInfos::signal_onSuccess);
    QSignalSpy each(RequestAudioInfos::instance(), &RequestAudioInfos::signal_onCurAudioSuccess);
    RequestAudioInfos::instance()->request(&receiver, {voice("early.mp3")});
    // The server's count includes requests from earlier tests, so the wait is for one more than
    // the current number, not for one.
    QVERIFY(m_server->waitForRequests(m_server->requestCount() + 1));
    RequestAudioInfos::instance()->request(&receiver, {voice("late.mp3")});
    QVERIFY(done.wait(5000));
    // One signal in total, with the late address and 2 seconds as 2000 ms, shows that the early
    // file was not reported.
    QCOMPARE(each.count(), 1);
    QCOMPARE(each.first().at(0).toString(), voice("late.mp3").voice);
    QCOMPARE(each.first().at(1).toInt(), 2000);
    QVERIFY(!RequestAudioInfos::instance()->durations().contains(voice("early.mp3").voice));
}

PELTO_QTEST_GUILESS_MAIN(TestMediaDownloads)
#include "tst_mediadownloads.moc"
