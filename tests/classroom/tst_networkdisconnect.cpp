/*
 * Replays scripted link reports against one banner widget and checks whether it ends up visible.
 * Media reports arrive as signals emitted on two singletons, while the class link is set by
 * calling the banner directly. The expected results encode the rule: the banner shows while the
 * class link is down, or while the latest media report, from either source, said down.
 */
#include "classroom/NetworkDisconnect.h"
#include "rtc/SDKEventsBus.h"
#include "signal/AgoraIMRtmMgr.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QLabel>

#include <algorithm>

class TestNetworkDisconnect : public QObject
{
    Q_OBJECT
private slots:
    void followsBothSources_data();
    void followsBothSources();
};

void TestNetworkDisconnect::followsBothSources_data()
{
    // Source and value: 'b' bus, 'r' RTM, 'c' the class's own link; '0' down, '1' up.
    QTest::addColumn<QString>("reports");
    QTest::addColumn<bool>("visible");

    QTest::newRow("none") << "" << false;
    QTest::newRow("bus down") << "b0" << true;
    QTest::newRow("rtm down") << "r0" << true;
    QTest::newRow("bus down, rtm up") << "b0 r1" << false;
    QTest::newRow("rtm down, bus up") << "r0 b1" << false;
    QTest::newRow("up, then bus down") << "r1 b1 b0" << true;
    // The latest media report wins over both sources: RTM never came back here, yet the bus's "up"
    // hides the banner.
    QTest::newRow("down twice, up once") << "b0 r0 b1" << false;
    QTest::newRow("class link down") << "c0" << true;
    // The media may be fine while the class's messages cannot travel.
    QTest::newRow("class link down, media up") << "c0 b1 r1" << true;
    QTest::newRow("class link back") << "c0 c1" << false;
    QTest::newRow("class link back, media still down") << "b0 c0 c1" << true;
    QTest::newRow("media back, class link back") << "c0 b0 b1 c1" << false;
}

void TestNetworkDisconnect::followsBothSources()
{
    QFETCH(QString, reports);
    QWidget window;
    window.resize(1024, 768);
    auto *banner = new NetworkDisconnect(&window);
    // isVisible() is true only when the parent is shown too, so without this the rows expecting a
    // banner would fail.
    window.show();
    QCOMPARE(banner->findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("Network disconnect!"));

    pelto::test::MessageCapture log;
    const QStringList steps = reports.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &step : steps) {
        const bool up = step.at(1) == QLatin1Char('1');
        if (step.at(0) == QLatin1Char('b')) {
            emit SDKEventsBus::instance()->signal_onNetworkStateChanged(up);
        } else if (step.at(0) == QLatin1Char('c')) {
            banner->setClassLinkUp(up);
        } else {
            emit AgoraIMRtmMgr::instance()->signal_networkStatusChanged(up);
        }
    }
    QTEST(banner->isVisible(), "visible");
    QStringList mediaSteps = steps;
    // The logged value follows media reports alone: "c0 b1 r1" leaves "b1 r1" and expects "notBad:
    // true" although the banner is showing.
    mediaSteps.erase(std::remove_if(mediaSteps.begin(), mediaSteps.end(),
                         [](const QString &step) { return step.at(0) == QLatin1Char('c'); }),
        mediaSteps.end());
    if (!mediaSteps.isEmpty()) {
        const bool last = mediaSteps.last().at(1) == QLatin1Char('1');
        QVERIFY(log.hasMessage(QtInfoMsg, QStringLiteral("notBad: %1").arg(last ? "true" : "false")));
    }
}

PELTO_QTEST_MAIN(TestNetworkDisconnect)
#include "tst_networkdisconnect.moc"
