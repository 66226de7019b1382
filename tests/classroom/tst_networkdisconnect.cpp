#include "classroom/NetworkDisconnect.h"
#include "rtc/SDKEventsBus.h"
#include "signal/AgoraIMRtmMgr.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QLabel>

class TestNetworkDisconnect : public QObject
{
    Q_OBJECT
private slots:
    void followsBothSources_data();
    void followsBothSources();
};

void TestNetworkDisconnect::followsBothSources_data()
{
    QTest::addColumn<QString>("reports"); // source and value: 'b' bus, 'r' RTM; '0' down, '1' up
    QTest::addColumn<bool>("visible");

    QTest::newRow("none") << "" << false;
    QTest::newRow("bus down") << "b0" << true;
    QTest::newRow("rtm down") << "r0" << true;
    QTest::newRow("bus down, rtm up") << "b0 r1" << false;
    QTest::newRow("rtm down, bus up") << "r0 b1" << false;
    QTest::newRow("up, then bus down") << "r1 b1 b0" << true;
    QTest::newRow("down twice, up once") << "b0 r0 b1" << false;
}

void TestNetworkDisconnect::followsBothSources()
{
    QFETCH(QString, reports);
    QWidget window;
    window.resize(1024, 768);
    auto *banner = new NetworkDisconnect(&window);
    window.show();
    QCOMPARE(banner->findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("Network disconnect!"));

    pelto::test::MessageCapture log;
    const QStringList steps = reports.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &step : steps) {
        const bool up = step.at(1) == QLatin1Char('1');
        if (step.at(0) == QLatin1Char('b')) {
            emit SDKEventsBus::instance()->signal_onNetworkStateChanged(up);
        } else {
            emit AgoraIMRtmMgr::instance()->signal_networkStatusChanged(up);
        }
    }
    QTEST(banner->isVisible(), "visible");
    if (!steps.isEmpty()) {
        const bool last = steps.last().at(1) == QLatin1Char('1');
        QVERIFY(log.hasMessage(QtInfoMsg, QStringLiteral("notBad: %1").arg(last ? "true" : "false")));
    }
}

PELTO_QTEST_MAIN(TestNetworkDisconnect)
#include "tst_networkdisconnect.moc"
