#include "tests/support/TestMain.h"

#include <QProcess>
#include <QProcessEnvironment>

class TestWardenoProcess : public QObject
{
    Q_OBJECT
private slots:
    void commandsArriveAndHelperQuitsAfterHost();
};

void TestWardenoProcess::commandsArriveAndHelperQuitsAfterHost()
{
    const QString serverName = QStringLiteral("wardeno-process-%1").arg(QCoreApplication::applicationPid());

    QProcess host;
    host.start(QStringLiteral(WARDENO_CMDHOST_BINARY), {serverName});
    QVERIFY(host.waitForStarted(5000));
    QVERIFY(host.waitForReadyRead(10000));
    const QByteArray listening = host.readLine().trimmed();
    QVERIFY2(listening.startsWith("listening /"), listening.constData());
    const QString socketPath = QString::fromUtf8(listening.mid(int(qstrlen("listening "))));

    QProcess wardeno;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WARDENO_TEST_SERVER_NAME"), socketPath);
    env.insert(QStringLiteral("WARDENO_TEST_INTERVAL_DIVISOR"), QStringLiteral("100"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
    wardeno.setProcessEnvironment(env);
    wardeno.setProcessChannelMode(QProcess::MergedChannels);
    QString output;
    connect(&wardeno, &QProcess::readyRead, this,
        [&output, &wardeno] { output += QString::fromLocal8Bit(wardeno.readAll()); });
    wardeno.start(QStringLiteral(WARDENO_BINARY), QStringList());
    QVERIFY(wardeno.waitForStarted(5000));

    QTRY_VERIFY_WITH_TIMEOUT(output.contains(QLatin1String("##add upload request to queue.##")), 10000);
    QVERIFY(output.contains(QLatin1String("Connect to server successfully.")));
    const int nameAt = output.indexOf(QLatin1String("##Set quillora process name: wardeno_cmdhost ##"));
    const int uploadAt = output.indexOf(QLatin1String("##new upload request arrived.##"));
    QVERIFY2(nameAt >= 0 && nameAt < uploadAt, qPrintable(output));
    QVERIFY(output.contains(QLatin1String("logSrc -> 12")));
    QCOMPARE(wardeno.state(), QProcess::Running);

    host.closeWriteChannel();
    QVERIFY(host.waitForFinished(10000));
    QCOMPARE(host.exitCode(), 0);

    // Two misses a (scaled) grace apart, then the helper ends by itself.
    QTRY_COMPARE_WITH_TIMEOUT(wardeno.state(), QProcess::NotRunning, 20000);
    QCOMPARE(wardeno.exitStatus(), QProcess::NormalExit);
    QCOMPARE(wardeno.exitCode(), 0);
    QVERIFY2(output.contains(QLatin1String("After 600 mseconds, quillora is not running, quit helper now.")),
        qPrintable(output));
    // The host's folder holds only the logs being written: the job posts nothing.
    QVERIFY2(!output.contains(QLatin1String("upload log files to server.")), qPrintable(output));
}

PELTO_QTEST_GUILESS_MAIN(TestWardenoProcess)
#include "tst_wardenoprocess.moc"
