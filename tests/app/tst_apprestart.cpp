/*
 * Checks how a launch argument becomes state in the AppRestart service, and how ProcessUtil finds
 * and kills processes by name. The data functions supply raw arguments with the results expected,
 * and the tests feed them to the shared instance and read back token, class id, launch kind and
 * the restart flag. Since that instance outlives a single test, it is reset before each row. The
 * last test leaves the service aside and works on a real child process.
 */
#include "app/AppRestart.h"
#include "core/ProcessUtil.h"
#include "tests/support/TestMain.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

class TestAppRestart : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void restartArgument_data();
    void restartArgument();
    void webLaunch_data();
    void webLaunch();
    void flag();
    void keptSessionSignInFailed_data();
    void keptSessionSignInFailed();
    void processUtil();
};

void TestAppRestart::init()
{
    // Qt Test calls this before every test function and every data row, so no row sees the
    // argument or flag that an earlier one set; flag() relies on it to find the flag down.
    pelto::test::TestServices::reset<AppRestart>();
}

void TestAppRestart::restartArgument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("classId");
    QTest::newRow("with class") << "AppRestart:12345"
                                << "12345";
    // An empty class id still counts as a restart into a class: the kind is fixed by the prefix,
    // not by what follows it.
    QTest::newRow("empty class") << "AppRestart:"
                                 << "";
}

void TestAppRestart::restartArgument()
{
    QFETCH(QString, argument);
    AppRestart::instance()->setRestartArgument(argument);
    QTEST(AppRestart::instance()->curClassId(), "classId");
    QCOMPARE(AppRestart::instance()->launchKind(), int(AppRestart::RestartIntoClass));
}

void TestAppRestart::webLaunch_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("classId");
    QTest::addColumn<int>("kind");

    QTest::newRow("plain") << "pelto://webLauncher/token=abc&classId=77"
                           << "abc"
                           << "77" << 1;
    QTest::newRow("any prefix") << "xyz webLauncher/?token=t0k-EN.1&classId=9001"
                                << "t0k-EN.1"
                                << "9001" << 1;
    // The two values are cut independently: the token runs up to "&classId=", while the class id
    // starts after the first "classId=", here the one inside the token, and so keeps the rest of
    // the text.
    QTest::newRow("classId inside token") << "webLauncher/token=aclassId=5b&classId=77"
                                          << "aclassId=5b"
                                          << "5b&classId=77" << 1;
    // Missing markers give texts the server will refuse, never a crash.
    QTest::newRow("no token marker") << "webLauncher/abc&classId=77"
                                     << "uncher/abc"
                                     << "77" << 1;
    // The result is what a search position of -1 plus the 8 characters of "classId=" gives: the
    // text from index 7 on. In the row above, -1 plus the 6 of "token=" starts the token at index
    // 5.
    QTest::newRow("no classId marker") << "webLauncher/token=abc"
                                       << "abc"
                                       << "cher/token=abc" << 1;
    // An argument of the other kind leaves both texts empty and the kind at 0, which relies on the
    // reset before the row.
    QTest::newRow("not a web launch") << "AppRestart:1"
                                      << ""
                                      << "" << 0;
}

void TestAppRestart::webLaunch()
{
    QFETCH(QString, argument);
    AppRestart::instance()->parseWebLaunch(argument);
    QTEST(AppRestart::instance()->token(), "token");
    QTEST(AppRestart::instance()->curClassId(), "classId");
    QTEST(AppRestart::instance()->launchKind(), "kind");
}

void TestAppRestart::flag()
{
    QVERIFY(!AppRestart::instance()->isAppRestart());
    AppRestart::instance()->setAppRestart(true);
    QVERIFY(AppRestart::instance()->isAppRestart());
    AppRestart::instance()->setAppRestart(false);
    QVERIFY(!AppRestart::instance()->isAppRestart());
}

void TestAppRestart::keptSessionSignInFailed_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("pending"); // the launch still waits for the user's sign-in
    QTest::newRow("web launch waits") << "pelto://webLauncher/token=abc&classId=50131" << true;
    QTest::newRow("restart into a class ends") << "AppRestart:50131" << false;
}

void TestAppRestart::keptSessionSignInFailed()
{
    QFETCH(QString, argument);
    QFETCH(bool, pending);
    AppRestart *restart = AppRestart::instance();
    // The prefix picks the entry point, so one test body covers both launch kinds with the same
    // class id.
    if (argument.startsWith(QLatin1String("AppRestart:")))
        restart->setRestartArgument(argument);
    else
        restart->parseWebLaunch(argument);
    restart->setAppRestart(true);
    restart->keptSessionSignInFailed();
    // Only the flag depends on the launch kind; the class id must survive the failed sign-in in
    // both cases.
    QCOMPARE(restart->isAppRestart(), pending);
    QCOMPARE(restart->curClassId(), QStringLiteral("50131"));
    // The main window's own end of the launch ends it in either case.
    restart->setAppRestart(false);
    // A second failure after the launch has ended must not raise the flag again.
    restart->keptSessionSignInFailed();
    QVERIFY(!restart->isAppRestart());
}

void TestAppRestart::processUtil()
{
    QTemporaryDir tmp;
    // A copy of sleep under its own name gives the lookups a process that no other program on the
    // machine is likely to share. Its 30 seconds also bound how long it stays if the test stops
    // early.
    const QString program = tmp.filePath(QStringLiteral("peltoPreview"));
    QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), program));
    QProcess child;
    child.start(program, {QStringLiteral("30")});
    QVERIFY(child.waitForStarted());

    ProcessUtil util;
    // The lookup must ignore case and a trailing ".exe", so names in the Windows style find the
    // process here too.
    QVERIFY(util.isProcessRunning(QStringLiteral("PELTOPREVIEW.EXE")));
    QVERIFY(util.pidsByExeName(QStringLiteral("peltopreview")).contains(child.processId()));
    // A longer name must not match, which rules out comparing only the beginning.
    QVERIFY(!util.isProcessRunning(QStringLiteral("peltoPreview2")));

    util.killProcess(QStringLiteral("peltoPreview.exe"));
    QVERIFY(child.waitForFinished(5000));
    // On Unix QProcess reports CrashExit when a signal ended the child, so this tells a kill from
    // sleep running out. The wait before it also collects the child, so no zombie is left for the
    // last lookup.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY(!util.isProcessRunning(QStringLiteral("peltoPreview")));
}

PELTO_QTEST_GUILESS_MAIN(TestAppRestart)
#include "tst_apprestart.moc"
