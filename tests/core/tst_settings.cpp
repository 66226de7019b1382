/*
 * Checks three layers of settings: values built into the program, two optional ini files in the
 * application folder, and the ConfigFile store in the user's config folder. The built-in getters
 * are steered by pointing them at another file, the optional files by writing them where the
 * loaders look; cleanup undoes both after every test function and data row. The ConfigFile store
 * is not emptied between functions, so a value set by one is still there for the next. The last
 * tests look past returned values, at the log output, the file's permissions and its inode.
 */
#include "core/BuiltinServiceSenders.h"
#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/DevConfig.h"
#include "core/Paths.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList s_captured;
// A Qt message handler is a plain function pointer with no user data, so the captured lines and
// the handler to pass on to have to be static.
QtMessageHandler s_previous = nullptr;

// Keeps messages of every type and still passes them on, so the test's normal output is not
// swallowed.
void captureHandler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    s_captured << msg;
    if (s_previous)
        s_previous(type, ctx, msg);
}

// Replaces the whole content, so a test can rewrite one file several times. The QFile closes at
// the end of the function, which flushes the bytes before a getter reads them.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void builtinResourceText();
    void builtinRules_data();
    void builtinRules();
    void missingResourceGivesDefaults();

    void debugProxyConfig_data();
    void debugProxyConfig();
    void devMqttBroker();

    void configFileDefaultsAndGroups();
    void configFileScopesOfTwoInstallRoots();
    void configFileIsOwnerOnlyAndHidesSecrets();
    void configFileWritesOnlyWhatChanged();

private:
    // Lives as long as the test object, so the ini files of all rows stay in place until the run
    // ends.
    QTemporaryDir m_tmp;
};

// Qt Test runs this after each function and each data row, also when a check failed and returned
// early. Without it the "no file" proxy row could find a debugConfig.ini left by another run of
// the test.
void TestSettings::cleanup()
{
    setBuiltinSettingsFileForTesting(QString());
    QFile::remove(applicationDir() + QStringLiteral("/debugConfig.ini"));
    QFile::remove(applicationDir() + QStringLiteral("/dev_config.ini"));
}

void TestSettings::builtinResourceText()
{
    QFile f(QStringLiteral(":/Quillora.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The resource is compared byte for byte, including its comments and blank lines, so an edit
    // to the ini needs the same edit here. Only env and role vary, and they come from the build's
    // macros.
    const QByteArray expected = QByteArray("[EnvConfig]\nenv = ") + PELTO_TEST_ENV + "\nrole = " + PELTO_TEST_ROLE
        + "\n\n[App]\nversion = 1.3.7.3\n\n[Network]\npublic_host = www.example.com\n\n[Log]\none_file = 0\ntemp_log = "
          "0\n\n"
          "[TeacherShowTips]\nwaitingpriseshowtipseconds = 20\nshowprisetipseconds = 15\n\n"
          "[AnimationClass]\nanimationdefault = 1\n\n"
          "[Support]\n; the number the device check asks the user to call when a device fails\n"
          "customer_service_phone = 400-555-0199\n\n"
          "[Web]\n; a link the in-client web windows do not follow when clicked (an account profile page)\n"
          "blocked_profile_url = \"https://mp.pelto.example/mp/profile_ext?action=home&__biz=UEVMVE8tSDU=&subscene=0"
          "#wechat_redirect\"\n\n"
          "[Signal]\n; the sender ids (comma-separated) the service gives its commands from in every class: kick-out, "
          "restart,\n; engine switch, notices; a class's own come with its class information\n"
          "service_senders =\n";
    QCOMPARE(f.readAll(), expected);
    QVERIFY(serviceSenderIds().isEmpty());
    QCOMPARE(blockedProfileUrl(),
        QStringLiteral(
            "https://mp.pelto.example/mp/profile_ext?action=home&__biz=UEVMVE8tSDU=&subscene=0#wechat_redirect"));
    QCOMPARE(customerServicePhone(), QStringLiteral("400-555-0199"));
    QCOMPARE(appVersion(), QStringLiteral("1.3.7.3"));
    QCOMPARE(isStudentRole(), QByteArray(PELTO_TEST_ROLE) == "student");
    // Two results are expected: 0 for develop and 2 for another environment.
    QCOMPARE(apiEnvType(), QByteArray(PELTO_TEST_ENV) == "develop" ? 0 : 2);
    QVERIFY(!isOneFileLog());
    QVERIFY(!isTempLog());
}

void TestSettings::builtinRules_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("envType");
    QTest::addColumn<bool>("student");
    QTest::addColumn<bool>("oneFile");
    QTest::addColumn<bool>("tempLog");

    // Columns a row's ini does not set show the defaults: environment 2, student, both log flags
    // off.
    QTest::newRow("develop lower") << QByteArray("[EnvConfig]\nenv=develop\nrole=student\n") << 0 << true << false
                                   << false;
    QTest::newRow("develop capitals") << QByteArray("[EnvConfig]\nenv=DEVELOP\nrole=Student\n") << 0 << true << false
                                      << false;
    // The whole word has to match, apart from its case: DEVELOP gives 0, while dev falls back to
    // 2.
    QTest::newRow("dev is not develop") << QByteArray("[EnvConfig]\nenv=dev\n") << 2 << true << false << false;
    QTest::newRow("empty env") << QByteArray("[EnvConfig]\nenv=\n") << 2 << true << false << false;
    QTest::newRow("teacher") << QByteArray("[EnvConfig]\nrole=teacher\n") << 2 << false << false << false;
    QTest::newRow("Teacher") << QByteArray("[EnvConfig]\nrole=Teacher\n") << 2 << false << false << false;
    // A missing role means student, but a role that is present and unknown does not: parent gives
    // false, just as teacher does.
    QTest::newRow("other role") << QByteArray("[EnvConfig]\nrole=parent\n") << 2 << false << false << false;
    QTest::newRow("one_file 0") << QByteArray("[Log]\none_file=0\ntemp_log=0\n") << 2 << true << false << false;
    // The flags are judged as text, not as numbers: only the exact "0" switches one off, so "00"
    // and even "no" count as on.
    QTest::newRow("one_file 00") << QByteArray("[Log]\none_file=00\ntemp_log=no\n") << 2 << true << true << true;
    QTest::newRow("one_file 1") << QByteArray("[Log]\none_file=1\ntemp_log=1\n") << 2 << true << true << true;
}

void TestSettings::builtinRules()
{
    QFETCH(QByteArray, ini);
    // The row's tag names the file, so a failing row's ini can be told from the others.
    const QString path = m_tmp.filePath(QStringLiteral("%1.ini").arg(QTest::currentDataTag()));
    writeFile(path, ini);
    setBuiltinSettingsFileForTesting(path);
    QTEST(apiEnvType(), "envType");
    QTEST(isStudentRole(), "student");
    QTEST(isOneFileLog(), "oneFile");
    QTEST(isTempLog(), "tempLog");
    // The code follows the role: 12 for a student and 13 for everyone else, so the parent row gets
    // 13 too.
    QCOMPARE(roleCode(), isStudentRole() ? QStringLiteral("12") : QStringLiteral("13"));
}

void TestSettings::missingResourceGivesDefaults()
{
    // The path is never created, so the getters have to do without a file: no error, just the
    // defaults.
    setBuiltinSettingsFileForTesting(m_tmp.filePath(QStringLiteral("absent.ini")));
    QCOMPARE(apiEnvType(), 2);
    QVERIFY(isStudentRole());
    QCOMPARE(appVersion(), QString());
    QVERIFY(!isOneFileLog());
    QVERIFY(!isTempLog());
}

void TestSettings::debugProxyConfig_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("host");
    QTest::addColumn<uint>("port");

    // The expected -7, "keep" and 9 are the values the test puts into the config beforehand; where
    // they reappear, the loader left that field alone. The null array means that no file is
    // written at all.
    QTest::newRow("no file") << QByteArray() << false << -7 << QStringLiteral("keep") << 9u;
    QTest::newRow("complete") << QByteArray("[NetworkProxy]\nproxyType=3\nhostName=127.0.0.1\nport=8888\n") << true << 3
                              << QStringLiteral("127.0.0.1") << 8888u;
    // A false result does not mean an untouched config: type and host are already filled in here,
    // and only the port keeps its old 9. A caller has to look at the return value before using the
    // fields.
    QTest::newRow("no port") << QByteArray("[NetworkProxy]\nproxyType=1\nhostName=proxy.local\n") << false << 1
                             << QStringLiteral("proxy.local") << 9u;
    QTest::newRow("type only") << QByteArray("[NetworkProxy]\nproxyType=2\n") << false << 2 << QStringLiteral("keep")
                               << 9u;
    QTest::newRow("other section") << QByteArray("[Proxy]\nproxyType=2\nhostName=h\nport=1\n") << false << -7
                                   << QStringLiteral("keep") << 9u;
}

void TestSettings::debugProxyConfig()
{
    QFETCH(QByteArray, ini);
    // Tests for null, not for empty, since a null array is the mark of the row without a file.
    if (!ini.isNull())
        writeFile(applicationDir() + QStringLiteral("/debugConfig.ini"), ini);
    DebugProxyConfig config;
    config.proxyType = -7;
    config.hostName = QStringLiteral("keep");
    config.port = 9;
    QTEST(loadDebugProxyConfig(config), "loaded");
    QTEST(config.proxyType, "type");
    QTEST(config.hostName, "host");
    QTEST(config.port, "port");
}

void TestSettings::devMqttBroker()
{
    // The :: is needed because the test function has the same name and would hide the free
    // function. With no file present the default broker comes back.
    QCOMPARE(::devMqttBroker(), QStringLiteral("tcp://127.0.0.1:1883"));
    writeFile(applicationDir() + QStringLiteral("/dev_config.ini"),
        "api_server=http://127.0.0.1:9000\nmqtt= tcp://127.0.0.1:4242 \n");
    // The blanks around the value are trimmed, and the keys are found without a section header.
    // The new answer also shows that the file is read again after the first call.
    QCOMPARE(::devMqttBroker(), QStringLiteral("tcp://127.0.0.1:4242"));
    QCOMPARE(devConfigValue(QStringLiteral("api_server")), QStringLiteral("http://127.0.0.1:9000"));
    // A key that is present but has no value counts as not set, so the default broker returns.
    writeFile(applicationDir() + QStringLiteral("/dev_config.ini"), "mqtt=\n");
    QCOMPARE(::devMqttBroker(), QStringLiteral("tcp://127.0.0.1:1883"));
}

void TestSettings::configFileDefaultsAndGroups()
{
    // Holds only while nothing has stored an id yet; no function that runs before this one may set
    // it.
    QCOMPARE(ConfigFile::possibleId(), QStringLiteral("unknown"));
    ConfigFile::setPossibleId(QStringLiteral("10086"));
    QCOMPARE(ConfigFile::possibleId(), QStringLiteral("10086"));
    // The setter is a shorthand for the key in the user group, so the general getter finds the
    // same value there.
    QCOMPARE(ConfigFile::getValue(ConfigKeys::kPossibleId, QString(), ConfigKeys::kGroupUser).toString(),
        QStringLiteral("10086"));
    // The same key in another group is another value.
    QVERIFY(ConfigFile::getValue(ConfigKeys::kPossibleId).isNull());

    ConfigFile::setValue(ConfigKeys::kMqttAddr, QStringLiteral("tcp://127.0.0.1:1883"));
    QCOMPARE(ConfigFile::getValue(ConfigKeys::kMqttAddr).toString(), QStringLiteral("tcp://127.0.0.1:1883"));
    // The caller's default comes back unchanged for a key that was never written.
    QCOMPARE(ConfigFile::getValue(QStringLiteral("missing"), 42, ConfigKeys::kGroupDevice).toInt(), 42);

    // A group may contain a slash and so be nested. The same group string has to be given to read
    // or remove the value.
    ConfigFile::setValue(ConfigKeys::kLatestMsgTime, 1588302000, QStringLiteral("helpdesk/42"));
    QCOMPARE(
        ConfigFile::getValue(ConfigKeys::kLatestMsgTime, 0, QStringLiteral("helpdesk/42")).toLongLong(), 1588302000LL);
    ConfigFile::removeValue(ConfigKeys::kLatestMsgTime, QStringLiteral("helpdesk/42"));
    QCOMPARE(ConfigFile::getValue(ConfigKeys::kLatestMsgTime, 0, QStringLiteral("helpdesk/42")).toInt(), 0);
}

void TestSettings::configFileScopesOfTwoInstallRoots()
{
    const QString rootA = QStringLiteral("/opt/pelto");
    const QString rootB = QStringLiteral("/home/u/Pelto Install/x");
    QVERIFY(ConfigFile::storeFilePath(rootA) != ConfigFile::storeFilePath(rootB));
    // One file name per install root, in the user's config folder.
    QVERIFY(!ConfigFile::scopeName(rootB).contains(QLatin1Char('/')));
    QVERIFY(ConfigFile::storeFilePath(rootA).startsWith(pelto::test::TempDataRoot::current()->path()));
    // The two long roots have 401 and 402 characters and differ only in the last one. Their names
    // must stay under 200 characters and still differ, so cutting the root short would not be
    // enough; a file name also has a length limit in common file systems.
    const QString longRoot = QStringLiteral("/") + QString(400, QLatin1Char('d'));
    QVERIFY(ConfigFile::scopeName(longRoot).size() < 200);
    QVERIFY(ConfigFile::scopeName(longRoot) != ConfigFile::scopeName(longRoot + QLatin1Char('e')));

    {
        // The handle goes out of scope at the end of the block, so the later read of A's value
        // goes through a newly opened store.
        auto a = ConfigFile::openStore(rootA);
        a->setValue(QStringLiteral("user/possible_id"), QStringLiteral("A"));
    }
    auto b = ConfigFile::openStore(rootB);
    QVERIFY(!b->contains(QStringLiteral("user/possible_id")));
    QCOMPARE(ConfigFile::openStore(rootA)->value(QStringLiteral("user/possible_id")).toString(), QStringLiteral("A"));
    // The running program's own scope is its install root.
    QCOMPARE(ConfigFile::storeFilePath(), ConfigFile::storeFilePath(installRootDir()));
}

void TestSettings::configFileIsOwnerOnlyAndHidesSecrets()
{
    s_captured.clear();
    // No check may stand between here and the restoring call: a failing one returns at once and
    // would leave the capturing handler installed.
    s_previous = qInstallMessageHandler(captureHandler);
    ConfigFile::setValue(ConfigKeys::kPhpSessId, QStringLiteral("cookie-abc123"), ConfigKeys::kGroupSessId);
    // The password sits inside a JSON text, so hiding values by key has to cover the login record
    // as a whole or in part, not just keys that hold a bare secret.
    ConfigFile::setValue(
        ConfigKeys::kLoginRecord, QStringLiteral(R"({"user":"u","pwd":"e10adc39"})"), ConfigKeys::kGroupUser);
    ConfigFile::setValue(
        ConfigKeys::kLoginDigestTeacher, QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0"), ConfigKeys::kGroupUser);
    const QString read = ConfigFile::getValue(ConfigKeys::kPhpSessId, QString(), ConfigKeys::kGroupSessId).toString();
    qInstallMessageHandler(s_previous);

    QCOMPARE(read, QStringLiteral("cookie-abc123"));
    const QString all = s_captured.join(QLatin1Char('\n'));
    // Proves that the writes were logged and captured; without it the three checks below would
    // also pass on an empty log.
    QVERIFY(all.contains(QStringLiteral("<ConfigFile> setValue [key:phpsessid, value:")));
    QVERIFY2(!all.contains(QStringLiteral("cookie-abc123")), qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("e10adc39")), qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("0f1e2d3c")), qPrintable(all));

    const QFile::Permissions perms = QFile::permissions(ConfigFile::storeFilePath());
    // Only the read and write bits of group and others are masked out and compared with none; the
    // owner's bits do not matter here.
    QCOMPARE(
        perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
}

void TestSettings::configFileWritesOnlyWhatChanged()
{
    // Every write puts a new file in place of the old one. A second name for the file as it is now tells whether
    // it was replaced since (and keeps its inode from being handed to the new one).
    const QByteArray path = QFile::encodeName(ConfigFile::storeFilePath());
    // Sits beside the store file because a hard link cannot cross file systems.
    const QByteArray kept = path + ".kept";
    const auto replacedSinceKept = [&] {
        struct stat now
        {
        };
        struct stat before
        {
        };
        // A failed stat on either name counts as replaced, so a missing file cannot pass for an
        // unchanged one.
        return ::stat(path.constData(), &now) != 0 || ::stat(kept.constData(), &before) != 0
            || now.st_ino != before.st_ino;
    };
    // Moves the second name to the current file. The old link has to go first, because link()
    // fails when the target name exists.
    const auto keep = [&] {
        ::unlink(kept.constData());
        return ::link(path.constData(), kept.constData()) == 0;
    };
    // These first writes only set the starting state; whether they replace the file is not
    // checked, since the link is made afterwards.
    ConfigFile::setValue(ConfigKeys::kLoginRecord, QStringLiteral(R"({"user":"u"})"), ConfigKeys::kGroupUser);
    ConfigFile::setValue(ConfigKeys::kLatestMsgTime, 1588302000, QStringLiteral("helpdesk/42"));
    QVERIFY(keep());
    ConfigFile::setValue(ConfigKeys::kLoginRecord, QStringLiteral(R"({"user":"u"})"), ConfigKeys::kGroupUser);
    ConfigFile::setValue(ConfigKeys::kLatestMsgTime, 1588302000, QStringLiteral("helpdesk/42"));
    // Removing a key that does not exist changes nothing and must not cause a write either.
    ConfigFile::removeValue(QStringLiteral("missing"), ConfigKeys::kGroupUser);
    QVERIFY(!replacedSinceKept());

    ConfigFile::setValue(ConfigKeys::kLoginRecord, QStringLiteral(R"({"user":"v"})"), ConfigKeys::kGroupUser);
    // One changed letter in the value, u to v, is enough for a new file.
    QVERIFY(replacedSinceKept());
    QCOMPARE(ConfigFile::getValue(ConfigKeys::kLoginRecord, QString(), ConfigKeys::kGroupUser).toString(),
        QStringLiteral(R"({"user":"v"})"));
    // The link still points to the file from before the last write, so it is renewed; otherwise
    // the next check would pass without the removal writing anything.
    QVERIFY(keep());
    ConfigFile::removeValue(ConfigKeys::kLatestMsgTime, QStringLiteral("helpdesk/42"));
    QVERIFY(replacedSinceKept());
    QVERIFY(ConfigFile::getValue(ConfigKeys::kLatestMsgTime, QVariant(), QStringLiteral("helpdesk/42")).isNull());
    // A whole group goes as one key does.
    ConfigFile::setValue(QStringLiteral("a"), 1, QStringLiteral("nested/inner"));
    ConfigFile::removeValue(QStringLiteral("inner"), QStringLiteral("nested"));
    QVERIFY(ConfigFile::getValue(QStringLiteral("a"), QVariant(), QStringLiteral("nested/inner")).isNull());
    ::unlink(kept.constData());
}

PELTO_QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
