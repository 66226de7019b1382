/*
 * Checks how GlobalDataMgr picks, rotates and remembers a broker address and how it serves its
 * phrase lists and plain values, with a short check of GlobalAppMgr at the end. Log lines count as
 * results: a message handler collects them in one shared list, and the tests compare that list
 * with exact texts. Broker state lives in two places, an index in the manager and an address under
 * a ConfigFile key, so each run starts by resetting both. Tests clear the list after their setup
 * calls, so that only the calls under test are judged.
 */
#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/GlobalDataMgr.h"
#include "core/Paths.h"
#include "home/GlobalAppMgr.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QStringList s_lines;
QtMessageHandler s_previous = nullptr;

// Marks critical messages "C:" and every other type, warnings included, "I:", so one string
// comparison checks both severity and text. The message is then passed on, which keeps it in the
// normal test output.
void captureHandler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    s_lines << (type == QtCriticalMsg ? QStringLiteral("C:") : QStringLiteral("I:")) + msg;
    // Null until initTestCase has stored the handler it replaced.
    if (s_previous)
        s_previous(type, ctx, msg);
}

// The lists hold the first three in this order, so index 0 is kA and index 2 is kC. kD is never
// put in a list; it serves as a remembered address that the list lacks.
const QString kA = QStringLiteral("tcp://a.example:1883");
const QString kB = QStringLiteral("tcp://b.example:1883");
const QString kC = QStringLiteral("tcp://c.example:1883");
const QString kD = QStringLiteral("tcp://d.example:1883");

} // namespace

// Qt Test runs the private slots as tests and calls init and cleanup around each data row, not
// just each function, so no row sees the broker or phrases of the row before. useBuiltin is no
// slot and therefore not run as a test.
class TestGlobalData : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void brokerRotation_data();
    void brokerRotation();
    void brokerBeforeLogin();
    void developBrokerWinsOverList();
    void commonPhrases_data();
    void commonPhrases();
    void commonPhrasesByKey();
    void plainValues();

private:
    void useBuiltin(const QByteArray &env);
    QTemporaryDir m_tmp;
};

void TestGlobalData::initTestCase()
{
    s_previous = qInstallMessageHandler(captureHandler);
}

void TestGlobalData::cleanupTestCase()
{
    qInstallMessageHandler(s_previous);
}

// Points the built-in settings at a small file for the given environment. The name contains the
// environment, and truncating lets init rewrite the same file before every row.
void TestGlobalData::useBuiltin(const QByteArray &env)
{
    const QString path = m_tmp.filePath(QStringLiteral("builtin-%1.ini").arg(QString::fromLatin1(env)));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[EnvConfig]\nenv=" + env + "\nrole=student\n");
    // Closing flushes the buffered text, so the file is complete before its path is handed over.
    f.close();
    setBuiltinSettingsFileForTesting(path);
}

// The settings and the stored address are put right before the managers are reset. The log is
// cleared last because a new GlobalDataMgr writes a line of its own, and brokerBeforeLogin expects
// to start with an empty log.
void TestGlobalData::init()
{
    useBuiltin("master");
    ConfigFile::removeValue(ConfigKeys::kMqttAddr);
    pelto::test::TestServices::reset<GlobalDataMgr, GlobalAppMgr>();
    s_lines.clear();
}

void TestGlobalData::cleanup()
{
    setBuiltinSettingsFileForTesting(QString());
    // This file lies beside the application, not in the temporary directory, so nothing else
    // deletes it. Doing it here covers a test that stopped at a failed check; when the file is
    // absent the call just returns false.
    QFile::remove(applicationDir() + QStringLiteral("/dev_config.ini"));
}

// "brokers" holds the current address after each entry of "steps", so both lists have the same
// length. "stored" is the remembered address at the end, and "line" is one log line that must
// appear on the way.
void TestGlobalData::brokerRotation_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("brokers");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("line");

    const QStringList abc {kA, kB, kC};
    // kB is at index 1, the first failure moves to 2 (kC), and the second wraps to 0 (kA).
    // Failures leave the stored address at kB.
    QTest::newRow("start from remembered, move on failures")
        << abc << kB << QStringList {"init", "fail", "fail"} << QStringList {kB, kC, kA} << kB
        << QStringLiteral("I:newMqtt:return lastOkAddr index:1");
    QTest::newRow("nothing remembered") << abc << QString() << QStringList {"init", "fail"} << QStringList {kA, kB}
                                        << QString()
                                        << QStringLiteral("C:newMqtt:lastOkAddr is empty, return first one");
    QTest::newRow("remembered broker not listed")
        << abc << kD << QStringList {"init"} << QStringList {kA} << kD
        << QStringLiteral("C:newMqtt:lastOkAddr is not in server list, return first one");
    // The index goes 0, 1, 2, and only the success at 2 replaces the stored kA with kC.
    QTest::newRow("success is remembered")
        << abc << kA << QStringList {"init", "fail", "fail", "ok"} << QStringList {kA, kB, kC, kC} << kC
        << QStringLiteral("I:newMqtt:onMqttLoginOk");
    // Unlike a failed login, a lost connection leaves the index at 2.
    QTest::newRow("lost connection keeps the broker")
        << abc << kC << QStringList {"init", "lost", "lost"} << QStringList {kC, kC, kC} << kC
        << QStringLiteral("C:newMqtt:onMqttConnectionLost, curMqttIndex:2");
    // The logged index is the one before the move: -1 is written, then the step leads to 0.
    QTest::newRow("failure before init starts at the first")
        << abc << QString() << QStringList {"fail"} << QStringList {kA} << QString()
        << QStringLiteral("C:newMqtt:onMqttLoginFailed, curMqttIndex:-1");
    // With no list there is no address to return, and even a success leaves the stored kB
    // untouched.
    QTest::newRow("empty list") << QStringList() << kB << QStringList {"init", "fail", "ok"}
                                << QStringList {QString(), QString(), QString()} << kB
                                << QStringLiteral("C:newMqtt:mqttAddrList is empty");
    QTest::newRow("one broker wraps to itself")
        << QStringList {kA} << kA << QStringList {"init", "fail", "fail"} << QStringList {kA, kA, kA} << kA
        << QStringLiteral("I:newMqtt:new curMqttIndex:0");
}

void TestGlobalData::brokerRotation()
{
    QFETCH(QStringList, list);
    QFETCH(QString, remembered);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, brokers);
    QFETCH(QString, stored);
    QFETCH(QString, line);

    // Null means nothing was remembered: the key stays absent, as init left it.
    if (!remembered.isNull())
        ConfigFile::setValue(ConfigKeys::kMqttAddr, remembered);
    GlobalDataMgr *data = GlobalDataMgr::instance();
    data->setMqttAddrList(list);
    s_lines.clear();

    QStringList seen;
    // Any word other than the three named ones counts as a lost connection.
    for (const QString &step : qAsConst(steps)) {
        if (step == QLatin1String("init"))
            data->initMqttAddr();
        else if (step == QLatin1String("fail"))
            data->onMqttLoginFailed();
        else if (step == QLatin1String("ok"))
            data->onMqttLoginOk();
        else
            data->onMqttConnectionLost();
        seen << data->currentMqttAddr();
    }
    QCOMPARE(seen, brokers);
    QCOMPARE(ConfigFile::getValue(ConfigKeys::kMqttAddr).toString(), stored);
    // A row can log several lines, so only the presence of the expected one is checked; on failure
    // all of them are printed.
    QVERIFY2(s_lines.contains(line), qPrintable(s_lines.join(QLatin1Char('\n'))));
}

void TestGlobalData::brokerBeforeLogin()
{
    QVERIFY(s_lines.isEmpty());
    // A new manager logs where it starts.
    pelto::test::TestServices::reset<GlobalDataMgr>();
    QCOMPARE(s_lines, QStringList {QStringLiteral("I:newMqtt:init curMqttIndex -1")});
    GlobalDataMgr *data = GlobalDataMgr::instance();
    data->setMqttAddrList({kA, kB});
    QCOMPARE(data->currentMqttAddr(), QString());
    QCOMPARE(s_lines.last(), QStringLiteral("C:newMqtt:curMqttIndex:-1 out of bounds"));
    // At index -1 there is no address to remember, so success logs the same bounds error and the
    // key stays absent.
    data->onMqttLoginOk();
    QCOMPARE(s_lines.last(), QStringLiteral("C:newMqtt:curMqttIndex:-1 out of bounds"));
    QVERIFY(ConfigFile::getValue(ConfigKeys::kMqttAddr).isNull());
}

void TestGlobalData::developBrokerWinsOverList()
{
    // Replaces the "master" settings from init; both files are written before initMqttAddr chooses
    // the broker.
    useBuiltin("develop");
    QFile f(applicationDir() + QStringLiteral("/dev_config.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("mqtt=tcp://127.0.0.1:4883\n");
    f.close();
    GlobalDataMgr *data = GlobalDataMgr::instance();
    data->setMqttAddrList({kA, kB});
    data->initMqttAddr();
    QCOMPARE(data->currentMqttAddr(), QStringLiteral("tcp://127.0.0.1:4883"));
    // An emptied list changes nothing, because the develop address does not come from it.
    data->setMqttAddrList({});
    QCOMPARE(data->currentMqttAddr(), QStringLiteral("tcp://127.0.0.1:4883"));
    // A login on the develop broker is no failure and stores no list address.
    data->setMqttAddrList({kA, kB});
    data->onMqttLoginOk();
    QCOMPARE(s_lines.last(), QStringLiteral("I:newMqtt:onMqttLoginOk"));
    QVERIFY(ConfigFile::getValue(ConfigKeys::kMqttAddr).isNull());
}

// Valid indexes run from 0 to size - 1. The student list has two phrases and the teacher list one,
// so index 1 is the last student phrase but already out of range for teachers.
void TestGlobalData::commonPhrases_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");

    QTest::newRow("student first") << true << 0 << QStringLiteral("Hello")
                                   << QStringLiteral("I:newchat: getStudentCommonMsg index: 0");
    QTest::newRow("student last") << true << 1 << QStringLiteral("Bye")
                                  << QStringLiteral("I:newchat: getStudentCommonMsg index: 1");
    QTest::newRow("student -1") << true << -1 << QString() << QStringLiteral("C:newchat: invalid index: -1");
    QTest::newRow("student size") << true << 2 << QString() << QStringLiteral("C:newchat: invalid index: 2");
    QTest::newRow("teacher first") << false << 0 << QStringLiteral("Good")
                                   << QStringLiteral("I:newchat: getTeacherCommonMsg index: 0");
    QTest::newRow("teacher size") << false << 1 << QString() << QStringLiteral("C:newchat: invalid index: 1");
}

void TestGlobalData::commonPhrases()
{
    QFETCH(bool, student);
    QFETCH(int, index);
    GlobalDataMgr *data = GlobalDataMgr::instance();
    // Empty lists first.
    s_lines.clear();
    // An empty list has its own message, even for index 0, instead of the invalid index one.
    QCOMPARE(student ? data->getStudentCommonMsg(0) : data->getTeacherCommonMsg(0), QString());
    QCOMPARE(s_lines,
        QStringList {student ? QStringLiteral("C:newchat: msgForStudentList is empty.")
                             : QStringLiteral("C:newchat: msgForTeacherList is empty.")});

    // Lookup by index returns the first string of a pair, so index 0 gives "Hello", not "hi".
    data->setMsgForStudentList(
        {{QStringLiteral("Hello"), QStringLiteral("hi")}, {QStringLiteral("Bye"), QStringLiteral("bye")}});
    data->setMsgForTeacherList({{QStringLiteral("Good"), QStringLiteral("good")}});
    s_lines.clear();
    const QString text = student ? data->getStudentCommonMsg(index) : data->getTeacherCommonMsg(index);
    QTEST(text, "text");
    QFETCH(QString, line);
    QCOMPARE(s_lines, QStringList {line});
}

void TestGlobalData::commonPhrasesByKey()
{
    GlobalDataMgr *data = GlobalDataMgr::instance();
    QCOMPARE(data->studentCommonMsgByKey(QStringLiteral("Hello")), QString());
    QCOMPARE(s_lines.last(), QStringLiteral("C:newchat: msgForStudentList is empty."));
    QCOMPARE(data->teacherCommonMsgByKey(QStringLiteral("Good")), QString());
    QCOMPARE(s_lines.last(), QStringLiteral("C:newchat: msgForTeacherList is empty."));

    // Lookup by key matches the first string of a pair and returns the second. Case matters, and
    // the earlier of two equal keys wins: "Hello" gives "first", "hello" gives "small", "HELLO"
    // gives nothing.
    data->setMsgForStudentList({{QStringLiteral("Hello"), QStringLiteral("first")},
        {QStringLiteral("hello"), QStringLiteral("small")}, {QStringLiteral("Hello"), QStringLiteral("second")}});
    data->setMsgForTeacherList({{QStringLiteral("Good"), QStringLiteral("good")}});
    QCOMPARE(data->studentCommonMsgByKey(QStringLiteral("Hello")), QStringLiteral("first"));
    QCOMPARE(data->studentCommonMsgByKey(QStringLiteral("hello")), QStringLiteral("small"));
    QCOMPARE(data->studentCommonMsgByKey(QStringLiteral("HELLO")), QString());
    QCOMPARE(data->teacherCommonMsgByKey(QStringLiteral("Good")), QStringLiteral("good"));
    s_lines.clear();
    // Equal keys are not merged, so the size is 3. The size getters log too, hence the cleared
    // list before them.
    QCOMPARE(data->msgForStudentListSize(), 3);
    QCOMPARE(data->msgForTeacherListSize(), 1);
    QCOMPARE(s_lines,
        (QStringList {QStringLiteral("I:newchat: msgForStudentList size: 3"),
            QStringLiteral("I:newchat: msgForTeacherList size: 1")}));
}

void TestGlobalData::plainValues()
{
    GlobalDataMgr *data = GlobalDataMgr::instance();
    // These are the defaults of a fresh manager and must be read before the setters below.
    QCOMPARE(data->sdkType(), 1);
    QCOMPARE(data->audioBitrateConfig(), 1);
    QVERIFY(data->sdkParam().isEmpty());
    data->setSdkType(4);
    data->setSdkParam(QStringLiteral("{\"x\":1}"));
    // Drops whatever the two setters above may have logged, so the exact comparison covers the
    // bitrate setter alone.
    s_lines.clear();
    data->setAudioBitrateConfig(48);
    QCOMPARE(s_lines, QStringList {QStringLiteral("I:setAudioBitrateConfig value: 48")});
    QCOMPARE(data->sdkType(), 4);
    QCOMPARE(data->sdkParam(), QStringLiteral("{\"x\":1}"));
    QCOMPARE(data->audioBitrateConfig(), 48);

    GlobalAppMgr *app = GlobalAppMgr::instance();
    // The defaults hold only because init resets GlobalAppMgr too; each flag is then set to its
    // opposite to show that the setter took effect.
    QVERIFY(app->isDayTime());
    QVERIFY(!app->isRefreshing());
    QVERIFY(!app->hasUserBook());
    QCOMPARE(app->mainWidget(), nullptr);
    app->setDayTime(false);
    app->setRefreshing(true);
    app->setUserBook(true);
    QVERIFY(!app->isDayTime());
    QVERIFY(app->isRefreshing());
    QVERIFY(app->hasUserBook());
}

PELTO_QTEST_GUILESS_MAIN(TestGlobalData)
#include "tst_globaldata.moc"
