/*
 * Checks the exact text the action log puts on disk: field order, line breaks, time stamps with
 * their offset, and the behaviour while the log is closed or cannot be opened. Before each test or
 * data row the clock is fixed and the shared ActionLog instance opens a fresh file; the test
 * writes through that instance and compares what linesOf reads back. Clock and log outlive a
 * single test, so cleanup has to release both.
 */
#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr qint64 kInstant = 1588302000123;

// A record begins with a line break, so a log with n records gives n + 1 entries, the first one
// empty. An empty file gives one empty string and an unreadable file an empty list, which keeps
// the two cases apart.
QStringList linesOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

// Records, at the moment the critical line is logged, what the action log already holds.
QtMessageHandler s_previous = nullptr;
// Has to be set before the handler is installed, because a plain function cannot ask the test
// object for its path.
QString s_actionPath;
QStringList s_criticals;
QStringList s_actionLinesAtCritical;

// Reads the file from inside the logging call, so the snapshot shows what was on disk at that
// moment. A further critical message would replace the snapshot, while s_criticals keeps them all.
void recordingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg) {
        s_criticals << message;
        s_actionLinesAtCritical = linesOf(s_actionPath);
    }
    if (s_previous)
        s_previous(type, context, message);
}

} // namespace

class TestActionLog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void linesByKind_data();
    void linesByKind();
    void fileStructure();
    void offsetUntilNextOpen();
    void actionErrorLogsTheCriticalLineFirst();
    void nothingWrittenWhileClosed();
    void failedOpen();

private:
    QString path() const { return m_tmp.filePath(QStringLiteral("run.action.log")); }
    QTemporaryDir m_tmp;
};

void TestActionLog::init()
{
    // Opening keeps what a file already holds, as offsetUntilNextOpen relies on, so the previous
    // row's lines must be removed first.
    QFile::remove(path());
    pelto::test::TestServices::clock().set(kInstant);
    QVERIFY(ActionLog::instance()->open(path()));
}

void TestActionLog::cleanup()
{
    ActionLog::instance()->close();
    pelto::test::TestServices::clock().followSystem();
}

void TestActionLog::linesByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("expected");

    // The middle of a line, between kind and name: the constant 1, the version and the fixed time.
    const QString v = QStringLiteral(",1,") + appVersion() + QStringLiteral(",1588302000123,");
    QTest::newRow("click") << 2 << "click_join_class" << QStringLiteral("{classId:%1}").arg(7)
                           << "click" + v + "click_join_class,{classId:7}";
    QTest::newRow("normal") << 1 << "app_start"
                            << "{}"
                            << "normal" + v + "app_start,{}";
    QTest::newRow("im") << 3 << "im_send_301"
                        << "{type:301}"
                        << "im" + v + "im_send_301,{type:301}";
    QTest::newRow("error through write") << 0 << "mqtt_lost"
                                         << "{code:5}"
                                         << "error" + v + "mqtt_lost,{code:5}";
    // Kind 9 has no name, so that field stays empty and the line begins with a comma.
    QTest::newRow("unknown kind") << 9 << "odd"
                                  << "x" << v + "odd,x";
    QTest::newRow("commas kept") << 1 << "a"
                                 << "{x:1,y:2}"
                                 << "normal" + v + "a,{x:1,y:2}";
    // Each break character turns into one blank, so CR LF leaves two.
    QTest::newRow("line breaks become blanks") << 1 << "multi\nline"
                                               << "{msg:a\r\nb}"
                                               << "normal" + v + "multi line,{msg:a  b}";
}

void TestActionLog::linesByKind()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, info);
    QFETCH(QString, expected);

    ActionLog *log = ActionLog::instance();
    switch (kind) {
    case 1:
        log->actionNormal(name, info);
        break;
    case 2:
        log->actionClick(name, info);
        break;
    case 3:
        log->actionIm(name, info);
        break;
    default:
        // Kinds 0 and 9 end up here. Note that write takes the info before the name, the reverse
        // of the three calls above.
        log->write(kind, info, name);
    }
    QCOMPARE(linesOf(path()), (QStringList {QString(), expected}));
}

void TestActionLog::fileStructure()
{
    ActionLog::instance()->actionNormal(QStringLiteral("a"), QStringLiteral("1"));
    ActionLog::instance()->actionNormal(QStringLiteral("b"), QStringLiteral("2"));
    QFile f(path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // Each line starts with a line break; the file ends without one.
    QVERIFY(text.startsWith('\n') || text.startsWith("\r\n"));
    QVERIFY(!text.endsWith('\n'));
    QCOMPARE(text.count('\n'), 2);
}

void TestActionLog::offsetUntilNextOpen()
{
    ActionLog *log = ActionLog::instance();
    // The offset is added when a line is written: 1588302000123 + 5000 gives 1588302005123, and
    // -250 gives 1588301999873.
    log->setTimeOffset(5000);
    QCOMPARE(log->timeOffset(), 5000);
    log->actionNormal(QStringLiteral("late"), QStringLiteral("{}"));
    log->setTimeOffset(-250);
    log->actionNormal(QStringLiteral("early"), QStringLiteral("{}"));
    log->close();
    // Opening the same path again appends, so the two earlier lines are still expected below.
    QVERIFY(log->open(path()));
    QCOMPARE(log->timeOffset(), 0);
    log->actionNormal(QStringLiteral("local"), QStringLiteral("{}"));

    const QString v = QStringLiteral("normal,1,") + appVersion() + QLatin1Char(',');
    QCOMPARE(linesOf(path()),
        (QStringList {
            QString(), v + "1588302005123,late,{}", v + "1588301999873,early,{}", v + "1588302000123,local,{}"}));
}

void TestActionLog::actionErrorLogsTheCriticalLineFirst()
{
    s_actionPath = path();
    s_criticals.clear();
    s_previous = qInstallMessageHandler(recordingHandler);
    ActionLog::instance()->actionError(QStringLiteral("user_login_fail"), QStringLiteral("{code:410}"));
    // Put back before the comparisons, since a failing QCOMPARE returns at once and would leave
    // the recording handler installed.
    qInstallMessageHandler(s_previous);

    QCOMPARE(s_criticals, QStringList {"actionError -> actionName:user_login_fail, actionInfo:{code:410}"});
    // When the critical line was logged the action line was not there yet.
    QCOMPARE(s_actionLinesAtCritical, QStringList {QString()});
    QCOMPARE(linesOf(path()),
        (QStringList {QString(), "error,1," + appVersion() + ",1588302000123,user_login_fail,{code:410}"}));
}

void TestActionLog::nothingWrittenWhileClosed()
{
    ActionLog *log = ActionLog::instance();
    log->close();
    log->close(); // twice is harmless
    log->actionClick(QStringLiteral("click_x"), QStringLiteral("{}"));
    log->write(1, QStringLiteral("{}"), QStringLiteral("y"));
    QFile f(path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.size(), 0);
}

void TestActionLog::failedOpen()
{
    ActionLog *log = ActionLog::instance();
    log->setTimeOffset(700);
    // Has to be announced before the call; the test also fails if this message never comes.
    QTest::ignoreMessage(QtCriticalMsg, "Create ActionLog file error.");
    QVERIFY(!log->open(m_tmp.filePath(QStringLiteral("missing/folder/x.log"))));
    // The offset is reset only by a successful open; lines are dropped.
    QCOMPARE(log->timeOffset(), 700);
    log->actionNormal(QStringLiteral("lost"), QStringLiteral("{}"));
    log->setTimeOffset(0);
}

PELTO_QTEST_GUILESS_MAIN(TestActionLog)
#include "tst_actionlog.moc"
