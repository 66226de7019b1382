/*
 * Checks that the report structs turn into exact JSON and that the description texts are built
 * from the version and system data. Reports are filled field by field, converted by toJson() and
 * compared byte for byte in compact form, so key names, nesting and the choice of number or text
 * all count.
 */
#include "core/BuiltinSettings.h"
#include "core/LogReports.h"
#include "tests/support/TestMain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

namespace {

// A value that is not an object converts to an empty one and prints as "{}", so a wrong type shows
// up as a mismatch. Qt keeps object keys sorted, which makes the bytes repeatable whatever order
// the fields were set in.
QByteArray compact(const QJsonValue &value)
{
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Shared by the net and performance tests, so a change to a value here has to be made in the
// expected texts of both.
NetReport sampleNet()
{
    NetReport net;
    net.pub = QStringLiteral("ok");
    net.sdkType = QStringLiteral("0");
    net.sdkVersion = QStringLiteral("0");
    net.quality = 3;
    net.api = QStringLiteral("12ms");
    net.mqtt = QStringLiteral("fail");
    return net;
}

} // namespace

class TestLogReports : public QObject
{
    Q_OBJECT
private slots:
    void netReport_data();
    void netReport();
    void perfReport();
    void sdkInfoReport();
    void descriptionTexts();
};

void TestLogReports::netReport_data()
{
    QTest::addColumn<QString>("pub");
    QTest::addColumn<int>("quality");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("quality is a number") << "ok" << 3
                                         << QByteArray("{\"api\":\"12ms\",\"mqtt\":\"fail\",\"pub\":\"ok\","
                                                       "\"sdk\":{\"quality\":3,\"type\":\"0\",\"ver\":\"0\"}}");
    // An empty text must come out as "" and not as null or a missing key, and a quality of 0 must
    // still be written.
    QTest::newRow("empty pub stays a text") << "" << 0
                                            << QByteArray("{\"api\":\"12ms\",\"mqtt\":\"fail\",\"pub\":\"\","
                                                          "\"sdk\":{\"quality\":0,\"type\":\"0\",\"ver\":\"0\"}}");
}

void TestLogReports::netReport()
{
    QFETCH(QString, pub);
    QFETCH(int, quality);
    QFETCH(QByteArray, json);
    NetReport net = sampleNet();
    net.pub = pub;
    net.quality = quality;
    QCOMPARE(compact(net.toJson()), json);
}

void TestLogReports::perfReport()
{
    PerfReport perf;
    // Six significant digits in the 'g' form drop trailing zeros: 12.5 gives "12.5". The field
    // holds text, so the JSON value is quoted.
    perf.cpu = QString::number(12.5, 'g', 6);
    perf.mem = QString::number(0.25, 'g', 6);
    perf.net = sampleNet();
    QCOMPARE(compact(perf.toJson()),
        QByteArray(
            "{\"perf\":{\"cpu\":\"12.5\",\"mem\":\"0.25\",\"net\":{\"api\":\"12ms\",\"mqtt\":\"fail\",\"pub\":\"ok\","
            "\"sdk\":{\"quality\":3,\"type\":\"0\",\"ver\":\"0\"}}}}"));
}

void TestLogReports::sdkInfoReport()
{
    SdkInfoReport report;
    report.classId = QStringLiteral("50001");
    report.sdk = QStringLiteral("tencent");
    report.version = QStringLiteral("9.3");
    report.deviceId = QStringLiteral("cam-1");
    // The quotation marks inside the name force escaping in the JSON text.
    report.deviceName = QStringLiteral("Front \"HD\" camera");
    report.code = -1302;
    report.remark = QStringLiteral("busy");
    report.systemTime = QStringLiteral("1491570000");
    report.clientDescription = QStringLiteral("PC/1.3.7.3, SystemVersion:Debian");
    // Members come out in key order, the code as a number, texts escaped.
    QCOMPARE(compact(report.toJson()),
        QByteArray("{\"cid\":\"50001\",\"code\":-1302,\"did\":\"cam-1\",\"dname\":\"Front \\\"HD\\\" "
                   "camera\",\"rmk\":\"busy\","
                   "\"sdk\":\"tencent\",\"systime\":\"1491570000\",\"ua\":\"PC/1.3.7.3, "
                   "SystemVersion:Debian\",\"v\":\"9.3\"}"));
}

void TestLogReports::descriptionTexts()
{
    // The expected text is put together at run time from the same Qt calls, so the check does not
    // depend on the system it runs on.
    QCOMPARE(clientDescription(),
        QStringLiteral("PC/%1, SystemVersion:%2").arg(appVersion(), QSysInfo::prettyProductName()));
    // There is no Windows version here: the number is 0.
    QCOMPARE(windowsVersionValue(), 0);
    QCOMPARE(systemInfoText(),
        QStringLiteral("version: 0, production name: %1, kernel version: %2, cpu architecture: %3")
            .arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion(), QSysInfo::currentCpuArchitecture()));
}

PELTO_QTEST_GUILESS_MAIN(TestLogReports)
#include "tst_logreports.moc"
