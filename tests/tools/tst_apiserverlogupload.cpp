/*
 * Starts the API server as a child process with a throwaway certificate and data folder, then
 * uploads to it over HTTPS and looks at the files it leaves on disk. One test drives the daemon's
 * upload worker from end to end, and a data-driven one posts hand-made multipart forms with chosen
 * file names and sizes. Both share one server and one uploads folder, so a test that stores a file
 * has to remove it again before the next one counts the folder's contents.
 */
#include "daemon/CUploadLogWorker.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

// The local API server's log upload, as the helper daemon and other clients reach it.
class TestApiServerLogUpload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void daemonUploadStored();
    void posted_data();
    void posted();

private:
    // A folder that does not exist yet lists as empty, so this also works before the first upload.
    QStringList uploads() const { return QDir(m_data.filePath("uploads")).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir m_dir;
    QTemporaryDir m_data;
    QProcess m_server;
    QString m_url;
};

void TestApiServerLogUpload::initTestCase()
{
    pelto::test::trustTestCa();
    QFile cert(m_dir.filePath(QStringLiteral("cert.pem")));
    QVERIFY(cert.open(QIODevice::WriteOnly));
    cert.write(pelto::test::serverCertificate().toPem());
    QFile key(m_dir.filePath(QStringLiteral("key.pem")));
    QVERIFY(key.open(QIODevice::WriteOnly));
    key.write(pelto::test::serverKey().toPem());
    // Closing flushes the buffered PEM text to disk, which must happen before the server process
    // opens the files.
    cert.close();
    key.close();

    m_server.setProgram(QStringLiteral(PELTO_APISERVER_PATH));
    // Port 0 lets the system pick a free port; the server reports the one it got in its first
    // output line.
    m_server.setArguments(
        {"--port", "0", "--cert", cert.fileName(), "--key", key.fileName(), "--data-dir", m_data.path()});
    m_server.start();
    QVERIFY(m_server.waitForStarted(5000));
    // Also stops waiting when the server exits early; the line is then empty or an error text, and
    // the check below fails with it.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine() || m_server.state() != QProcess::Running, 10000);
    const QString line = QString::fromUtf8(m_server.readLine()).trimmed();
    QVERIFY2(line.startsWith(QLatin1String("listening 127.0.0.1:")), qPrintable(line));
    m_url = QStringLiteral("https://127.0.0.1:%1/PTV1/Public/pcLogUpload").arg(line.section(QLatin1Char(':'), 1));
}

void TestApiServerLogUpload::cleanupTestCase()
{
    m_server.kill();
    m_server.waitForFinished(5000);
}

void TestApiServerLogUpload::daemonUploadStored()
{
    QTemporaryDir logs;
    QFile log(logs.filePath(QStringLiteral("pelto_earlier.log")));
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write("an earlier run\n");
    log.close();

    upload_log_param p;
    p.logDirPath = logs.path();
    p.appVersion = QStringLiteral("1.3.7.3");
    p.possibleId = QStringLiteral("p-9");
    p.uId = QStringLiteral("1001");
    p.logSrc = QStringLiteral("12");
    p.baseUrl = m_url;
    CUploadLogWorkerOptions options;
    // A fixed clock makes the seconds in the stored name predictable.
    options.clock = [] { return QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC); };
    CUploadLogWorker worker(options);
    // The spy is connected before start() so that an early signal is not missed.
    QSignalSpy finished(&worker, &CUploadLogWorker::signal_upload_finished);
    worker.start(p);
    QVERIFY(finished.wait(10000));

    const QStringList stored = uploads();
    QCOMPARE(stored.size(), 1);
    // The name joins the version, the id and the clock's seconds; what follows the last underscore
    // is left unchecked.
    QVERIFY2(stored.first().startsWith(QLatin1String("di_1.3.7.3_p-9_1700000000_")), qPrintable(stored.first()));
    // After the upload the log is found under a name marked as uploaded.
    QVERIFY(QFile::exists(logs.filePath(QStringLiteral("pelto_earlier.uploaded.log"))));
    // Leaves the folder empty for posted(), which expects at most its own file.
    QVERIFY(QFile::remove(m_data.filePath("uploads/" + stored.first())));
}

void TestApiServerLogUpload::posted_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("storedPattern"); // empty: nothing stored

    QTest::newRow("plain name kept") << "di_1_2_3_4.zip" << 10 << 200 << "^di_1_2_3_4\\.zip$";
    QTest::newRow("path in the name") << "../../di_evil.zip" << 10 << 200 << "^upload_\\d+\\.zip$";
    QTest::newRow("other name") << "notes.txt" << 10 << 200 << "^upload_\\d+\\.zip$";
    // 17 * 1024 * 1024 is 17825792 bytes; the answer must be 413 and no file may remain.
    QTest::newRow("over the cap") << "di_big.zip" << 17 * 1024 * 1024 << 413 << "";
}

void TestApiServerLogUpload::posted()
{
    QFETCH(QString, fileName);
    QFETCH(int, size);
    QFETCH(int, status);
    QFETCH(QString, storedPattern);

    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data;name=\"appLog\";filename=\"%1\"").arg(fileName));
    part.setBody(QByteArray(size, 'z'));
    multiPart->append(part);
    QNetworkAccessManager network;
    QNetworkReply *reply = network.post(QNetworkRequest(QUrl(m_url)), multiPart);
    // The form has to live as long as the request reads from it, so the reply owns it and deletes
    // it with itself.
    multiPart->setParent(reply);
    // Connecting after post() is early enough, as the reply finishes only once the event loop runs
    // in wait().
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(60000)); // only a guard: 17 MB through a sanitizer build under load is slow
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    reply->deleteLater();

    // Read without waiting: the file must be in place by the time the reply has finished.
    const QStringList stored = uploads();
    if (storedPattern.isEmpty()) {
        QVERIFY(stored.isEmpty());
        return;
    }
    QCOMPARE(stored.size(), 1);
    QVERIFY2(QRegularExpression(storedPattern).match(stored.first()).hasMatch(), qPrintable(stored.first()));
    QFile file(m_data.filePath("uploads/" + stored.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray(size, 'z'));
    // The next row counts the folder again, so a file left here would make it fail too.
    file.remove();
    // Nothing beside the uploads folder but the server's own files: its sessions and the web-launch tokens.
    QCOMPARE(QDir(m_data.path()).entryList(QDir::Files, QDir::Name),
        QStringList(
            {QStringLiteral("sessions.lock"), QStringLiteral("sessions.sqlite"), QStringLiteral("web-launch-tokens")}));
}

PELTO_QTEST_GUILESS_MAIN(TestApiServerLogUpload)
#include "tst_apiserverlogupload.moc"
