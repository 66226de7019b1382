/*
 * Runs UpgradeMgr against a local https server, from the version answer through the decision to
 * the package or installer path. A test passes serve() a data object, usually a changed offer(),
 * then calls check(), which waits for a log line showing that the answer was handled. Deploying,
 * stopping the helper, exiting and starting the installer are replaced by recorders, so the test
 * process lives on; tests finish a deployment themselves by writing deploy.s and emitting
 * signal_taskFinish. Outcomes are read from log lines, signals and recorded boxes, so rewording a
 * log line in the manager can break tests here.
 */
#include "core/BuiltinSettings.h"
#include "core/Paths.h"
#include "core/Translatelanguage.h"
#include "net/HttpUtil.h"
#include "platform/os/InstallerStarter.h"
#include "session/Supervision.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/HttpRangedFile.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "upgrade/InstallRoot.h"
#include "upgrade/InstallerDeployMgr.h"
#include "upgrade/InstallerDownloadMgr.h"
#include "upgrade/QPeltoUpdateWidget.h"
#include "upgrade/UpgradeMgr.h"
#include "upgrade/UpgradeProcessDialog.h"
#include "widgets/MessageBoxGate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using pelto::test::MessageCapture;
using pelto::test::TestServices;

namespace {

QString text(const char *key)
{
    return Translatelanguage::instance()->translate(QString::fromLatin1(key), 0);
}

// Also the name of the program folder that useInstallRoot() creates. The default offer is kLatest,
// so it is newer than the running version.
const QString kRunning = QStringLiteral("1.4.0.0");
const QString kLatest = QStringLiteral("1.5.0.0");
const QString kCheckPath = QStringLiteral("/PTV1/Public/pcNewUpdate");
const QString kPackagePath = QStringLiteral("/packages/pelto-1.5.0.0.zip");
const QString kInstallerPath = QStringLiteral("/installers/pelto-setup.sh");

// Gives 32 lower-case hex digits; offer() turns the installer's digest into upper case.
QString md5Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Creates missing parent folders and overwrites an existing file. The bytes are flushed when the
// QFile is destroyed on return, so the manager can read them right afterwards.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Stands in the place of the system's installer start and notes the path instead of running it.
class RecordingStarter : public platform::IInstallerStarter
{
public:
    bool start(const QString &path) override
    {
        started << path;
        // Reports success, so the manager goes on to the steps that follow a started installer.
        return true;
    }
    QStringList started;
};

// The arguments of one call of the deploy hook.
struct Deployment
{
    QString version;
    QString path;
    bool gray = false;
};

} // namespace

// The version check, the upgrade decision and both install paths, against a local https server.
class TestUpgradeMgr : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void answerReading_data();
    void answerReading();
    void answerWithRepeatedKeyRefused();
    void decisionTable_data();
    void decisionTable();
    void versionTests_data();
    void versionTests();
    void supervisionIgnoresAnswer();
    void failedCheckReportsNoVersion();
    void leftoverTestOwnerRemovedFirst();
    void readOnlyRootPrompts();
    void outsideInstallLayoutOnlyPrompts();
    void stopRatio_data();
    void stopRatio();
    void classCloseResumes();
    void dialogShowsDownloadShare();
    void downloadedPackageShowsDeployAtOnce();
    void staleDownloadedPackageIsFetchedAgain();
    void cancelKeepsDownloadAndSwitchesWithoutExit();
    void deployFinish_data();
    void deployFinish();
    void repeatedChecksDeployOnce();
    void installer_data();
    void installer();
    void plainHttpInstallerRefused();
    void plainHttpPackageRefused();

private:
    // The answer's data object on offer: newer version, package, installer, flags as given.
    QJsonObject offer(
        const QString &silent = QStringLiteral("0"), const QString &automatic = QStringLiteral("0")) const;
    // Wraps the data object in a success envelope (errorCode 200) and makes it the answer to the
    // next checks.
    void serve(const QJsonObject &data);
    // Replaces the answer to the version check with this body as it is, for answers that are not a
    // success or not JSON.
    void serveRaw(const QByteArray &body);
    // Runs a check and waits until its answer was handled.
    void check(bool asked);
    // Writes a fresh settings file into the temporary folder, so m_rootDir must exist before the
    // call.
    void setRunningVersion(const QString &version, const QString &role = QStringLiteral("student"));
    // Makes the fixture's install root (or not) the manager's.
    void useInstallRoot(bool valid);
    // Every box asked for in order, as "kind|text key text".
    QStringList boxes() const { return m_boxes; }
    // Counts log lines equal to the marker. A longer line that merely mentions it does not count.
    int markerCount(const QString &marker) const;

    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_rootDir;
    // Created at the end of init(), so it holds only what was logged during the test itself.
    // check() depends on it.
    std::unique_ptr<MessageCapture> m_log;
    // The package route reads this at request time and offer() hashes it at call time. A test may
    // therefore replace the bytes, as stopRatio() does, and address, content and checksum still
    // agree.
    QByteArray m_package;
    QByteArray m_installer;
    QList<Deployment> m_deployments;
    // Exit codes passed to the exit hook: 125 after a deployed package, 124 after a started
    // installer.
    QList<int> m_exits;
    int m_helperStops = 0;
    int m_previewEnds = 0;
    QStringList m_boxes;
    // Answers for the next boxes, used up from the front. While it is empty, the handler in init()
    // picks a default.
    QList<QMessageBox::StandardButton> m_answers;
    // Registered by address in initTestCase() and unregistered in cleanupTestCase(), so it has to
    // live for the whole run.
    RecordingStarter m_starter;
    QString m_builtinPath;
};

void TestUpgradeMgr::initTestCase()
{
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    pelto::test::trustTestCa();
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    QVERIFY(m_server->isListening());
    // Yields 5, 18, 31 and so on, and runs through all 251 values before it repeats. A resumed
    // download that puts a part in the wrong place thus almost surely gives different bytes.
    for (int i = 0; i < 4000; ++i)
        m_package.append(char((i * 13 + 5) % 251));
    m_installer = QByteArrayLiteral("#!/bin/sh\necho installer ran\n");
    // Honours Range headers, because the downloader continues partial files by asking for the
    // rest.
    m_server->route(kPackagePath,
        [this](const HttpRecordedRequest &request) { return rangedFileAnswer(request, m_package, RangeMode::Honour); });
    m_server->route(
        kInstallerPath, [this](const HttpRecordedRequest &) { return HttpCannedAnswer::file(m_installer); });
    platform::setInstallerStarter(&m_starter);
    // The resets in init() and cleanup() do not name this service, so the tests emit their finish
    // signal on an instance that is already there.
    InstallerDeployMgr::instance();
}

void TestUpgradeMgr::cleanupTestCase()
{
    platform::setInstallerStarter(nullptr);
    MessageBoxGate::setHandler({});
    pelto::test::TestDevConfig::reset();
}

void TestUpgradeMgr::setRunningVersion(const QString &version, const QString &role)
{
    pelto::test::TestDevConfig::pointAt(m_server->baseUrl(), role);
    m_builtinPath = QDir(m_rootDir->path()).filePath(QStringLiteral("builtin.ini"));
    // Starts from an empty file, so no key survives from an earlier call in the same test.
    QFile::remove(m_builtinPath);
    {
        // QSettings writes its values out when it is destroyed. The inner scope makes sure the
        // file is complete before it is handed over below.
        QSettings ini(m_builtinPath, QSettings::IniFormat);
        ini.setValue(QStringLiteral("EnvConfig/env"), QStringLiteral("develop"));
        ini.setValue(QStringLiteral("EnvConfig/role"), role);
        ini.setValue(QStringLiteral("App/version"), version);
    }
    setBuiltinSettingsFileForTesting(m_builtinPath);
}

void TestUpgradeMgr::useInstallRoot(bool valid)
{
    const QString programDir
        = QDir(m_rootDir->path()).filePath(valid ? QStringLiteral("root/") + kRunning : QStringLiteral("bin"));
    QDir().mkpath(programDir);
    if (valid)
        QDir().mkpath(QDir(m_rootDir->path()).filePath(QStringLiteral("root/config")));
    UpgradeMgr::instance()->setInstallRoot(InstallRoot::forProgramDir(programDir));
    // Checks the fixture itself: if the layout were judged differently, the tests on writable and
    // unusable roots would prove nothing.
    QCOMPARE(UpgradeMgr::instance()->installRoot().isValid(), valid);
}

// Rebuilds everything a row can change. The settings come before the services are reset, so new
// instances find the right version and server, and the log and request records start last, so
// setup leaves no trace in them.
void TestUpgradeMgr::init()
{
    m_rootDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_rootDir->isValid());
    m_deployments.clear();
    m_exits.clear();
    m_helperStops = 0;
    m_previewEnds = 0;
    m_boxes.clear();
    m_answers.clear();
    m_starter.started.clear();
    // This folder is not created by the fixture, so a package left by an earlier row would count
    // as already downloaded.
    QDir(installerDownloadDir()).removeRecursively();
    setRunningVersion(kRunning);
    resetSupervisionForTesting();

    TestServices::reset<InstallerDownloadMgr, UpgradeMgr>();
    UpgradeMgr *mgr = UpgradeMgr::instance();
    mgr->init();
    UpgradeMgr::Hooks hooks;
    // Only takes notes: no deployment runs and none reports back, which is why tests emit
    // signal_taskFinish themselves.
    hooks.deploy = [this](const QString &version, const QString &path, bool gray) {
        m_deployments.append({version, path, gray});
    };
    hooks.stopHelper = [this](int) { ++m_helperStops; };
    hooks.exitProgram = [this](int code) { m_exits.append(code); };
    hooks.endPreviewProgram = [this] { ++m_previewEnds; };
    mgr->setHooks(hooks);
    useInstallRoot(true);

    MessageBoxGate::setHandler([this](const MessageBoxGate::Request &request) {
        m_boxes << QString::number(request.kind) + QLatin1Char('|') + request.text;
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        // With no queued answer the box is accepted: Yes where it is offered, otherwise Ok.
        return request.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
    m_log = std::make_unique<MessageCapture>();
    m_server->clearRequests();
}

void TestUpgradeMgr::cleanup()
{
    m_log.reset();
    // existing() is used so that cleanup does not create a manager just to tear it down.
    if (auto *mgr = Singleton<UpgradeMgr>::existing()) {
        if (mgr->updatePrompt())
            delete mgr->updatePrompt();
        // closeByCode() ends the dialog without a cancel signal, so cleanup is not taken for a
        // user's cancel.
        if (mgr->packageDialog())
            mgr->packageDialog()->closeByCode();
    }
    TestServices::reset<UpgradeMgr, InstallerDownloadMgr>();
    // The dialog deletes itself through a posted event, which is delivered here so that it does
    // not live on into the next row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// With both flags at their default "0" the offer leads to a prompt; "0" and "1" give an
// installation with a dialog, "1" and "1" a silent one. Addresses point to the local server and
// checksums match what it serves, so a test only changes the key it is about.
QJsonObject TestUpgradeMgr::offer(const QString &silent, const QString &automatic) const
{
    return QJsonObject {
        {QStringLiteral("LatestVer"), kLatest},
        {QStringLiteral("UpdateLog"), QStringLiteral("better video")},
        {QStringLiteral("FileMd5"), md5Of(m_installer).toUpper()},
        {QStringLiteral("DownLoadMainUrl"), m_server->url(kInstallerPath)},
        {QStringLiteral("type"), 1},
        {QStringLiteral("status"), 1},
        {QStringLiteral("silentMode2"), silent},
        {QStringLiteral("autoInstall2"), automatic},
        {QStringLiteral("versionMode"), QStringLiteral("0")},
        {QStringLiteral("zipUrl"), m_server->url(kPackagePath)},
        {QStringLiteral("zipMd5"), md5Of(m_package)},
        {QStringLiteral("ignoreRatio"), QStringLiteral("50")},
    };
}

void TestUpgradeMgr::serve(const QJsonObject &data)
{
    const QJsonObject answer {
        {QStringLiteral("errorCode"), 200}, {QStringLiteral("errorMsg"), QString()}, {QStringLiteral("data"), data}};
    serveRaw(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

void TestUpgradeMgr::serveRaw(const QByteArray &body)
{
    m_server->reply(kCheckPath, body);
}

// Returns once the answer was handled, not once a download or deployment is done. The log is not
// cleared here, so a second check in the same test must clear it first; otherwise the old line
// ends the wait at once.
void TestUpgradeMgr::check(bool asked)
{
    UpgradeMgr::instance()->goCheck(asked);
    // Three different lines can mark a handled answer. An answer that is ignored in supervision
    // logs none of them, so that test has its own wait.
    QVERIFY(QTest::qWaitFor(
        [this] {
            return m_log->contains(QStringLiteral("has new:")) || m_log->contains(QStringLiteral("onNoNewVersion"))
                || m_log->contains(QStringLiteral("slot_onSuccess_checkUpgrade"));
        },
        10000));
    // The decision runs in the same delivery as the answer's log line.
    QCoreApplication::processEvents();
}

void TestUpgradeMgr::answerWithRepeatedKeyRefused()
{
    // Which of two package addresses counts must not depend on the parser keeping the last.
    UpgradeInfoEntity info;
    const QByteArray body = R"({"errorCode":200,"data":{"LatestVer":"1.5.0.0","zipUrl":"https://a.test/p.zip",)"
                            R"("zipUrl":"https://b.test/p.zip"}})";
    QCOMPARE(parseUpgradeAnswer(QString::fromUtf8(body), info), UpgradeAnswer::Unreadable);
    // The refusal must leave neither of the two addresses behind.
    QVERIFY(info.zipUrl.isEmpty());
}

int TestUpgradeMgr::markerCount(const QString &marker) const
{
    int count = 0;
    for (const QString &line : m_log->messages())
        count += line == marker ? 1 : 0;
    return count;
}

// Bodies go straight to the parser, without a server. The rows fix how loose an answer may be:
// numbers in place of texts, missing keys and even a data value of the wrong type are accepted,
// the last with empty fields.
void TestUpgradeMgr::answerReading_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QString>("ratio");
    QTest::addColumn<int>("mode");
    QTest::newRow("numbers become texts")
        << QByteArray(R"({"errorCode":200,"data":{"LatestVer":"1.5.0.0","versionMode":1,"ignoreRatio":30}})")
        << "1.5.0.0"
        << "30" << 1;
    QTest::newRow("missing keys stay empty")
        << QByteArray(R"({"errorCode":200,"data":{"LatestVer":"1.5.0.0"}})") << "1.5.0.0"
        << "" << 0;
    QTest::newRow("mode 2") << QByteArray(R"({"errorCode":200,"data":{"versionMode":"2"}})") << ""
                            << "" << 2;
    // Only "1" and "2" select a special mode; "7" falls back to 0.
    QTest::newRow("other mode is normal") << QByteArray(R"({"errorCode":200,"data":{"versionMode":"7"}})") << ""
                                          << "" << 0;
    QTest::newRow("data not an object") << QByteArray(R"({"errorCode":200,"data":["1.5.0.0"]})") << ""
                                        << "" << 0;
}

// The readable outcomes are not told apart here, since rows without a version are readable too.
// What counts is the fields that were filled.
void TestUpgradeMgr::answerReading()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, latest);
    QFETCH(QString, ratio);
    QFETCH(int, mode);
    UpgradeInfoEntity info;
    QVERIFY(parseUpgradeAnswer(QString::fromUtf8(body), info) != UpgradeAnswer::Unreadable);
    QCOMPARE(info.latestVersion, latest);
    QCOMPARE(info.ignoreRatio, ratio);
    QCOMPARE(versionModeOf(info), mode);
}

// The marker is the log line of the branch taken, empty when no branch is. An asked check or an
// unusable root leads to a prompt whatever the flags say. Otherwise both flags give a silent
// install, automatic alone an install with a dialog, neither a prompt, and silent alone nothing.
void TestUpgradeMgr::decisionTable_data()
{
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("silent");
    QTest::addColumn<QString>("automatic");
    QTest::addColumn<QString>("marker");
    QTest::newRow("asked, silent automatic") << true << true << "1"
                                             << "1"
                                             << "onHasNewVersion";
    QTest::newRow("asked, read-only") << true << false << "0"
                                      << "1"
                                      << "onHasNewVersion";
    QTest::newRow("read-only, automatic") << false << false << "0"
                                          << "1"
                                          << "onHasNewVersion";
    QTest::newRow("read-only, silent automatic") << false << false << "1"
                                                 << "1"
                                                 << "onHasNewVersion";
    QTest::newRow("automatic") << false << true << "0"
                               << "1"
                               << "onAutoInstall";
    QTest::newRow("neither") << false << true << "0"
                             << "0"
                             << "onHasNewVersion";
    QTest::newRow("silent automatic") << false << true << "1"
                                      << "1"
                                      << "onSilentInstall";
    QTest::newRow("silent only") << false << true << "1"
                                 << "0"
                                 << "";
}

void TestUpgradeMgr::decisionTable()
{
    QFETCH(bool, asked);
    QFETCH(bool, writable);
    QFETCH(QString, silent);
    QFETCH(QString, automatic);
    QFETCH(QString, marker);
    if (!writable) {
        // A leftover probe folder that cannot be removed leaves the root unusable, for root users too.
        const QString probe = UpgradeMgr::instance()->installRoot().path() + QStringLiteral("/testOwner");
        // The file inside keeps the manager from removing the folder, so its test of the root
        // fails.
        writeFile(probe + QStringLiteral("/keep"), "x");
    }
    serve(offer(silent, automatic));
    QSignalSpy noVersion(UpgradeMgr::instance(), &UpgradeMgr::signal_on_no_new_version);
    check(asked);
    const QStringList markers {
        QStringLiteral("onHasNewVersion"), QStringLiteral("onAutoInstall"), QStringLiteral("onSilentInstall")};
    // Counts all three branches in each row, so a second branch taken by mistake shows up, as does
    // one taken twice.
    for (const QString &each : markers)
        QCOMPARE(markerCount(each), each == marker ? 1 : 0);
    QCOMPARE(noVersion.count(), 0);
    // Also logged in the silent-only row: the upgrade is recognised there and held back only
    // afterwards.
    QVERIFY(m_log->contains(QStringLiteral("has new:true, need upgrade:true")));
    if (marker == QLatin1String("onHasNewVersion")) {
        QVERIFY(UpgradeMgr::instance()->updatePrompt());
        QVERIFY(UpgradeMgr::instance()->updatePrompt()->isVisible());
        QCOMPARE(UpgradeMgr::instance()->updatePrompt()->version(), kLatest);
    }
    if (marker == QLatin1String("onAutoInstall"))
        QVERIFY(UpgradeMgr::instance()->packageDialog());
    // A silent install must run without the progress dialog; that is what sets it apart from the
    // automatic one.
    if (marker == QLatin1String("onSilentInstall"))
        QVERIFY(!UpgradeMgr::instance()->packageDialog());
    // A silent-only offer is held back: no download either.
    if (marker.isEmpty())
        QVERIFY(!InstallerDownloadMgr::instance()->isDownloading());
}

void TestUpgradeMgr::versionTests_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QString>("versionMode");
    QTest::addColumn<bool>("deployed");
    QTest::addColumn<bool>("upgrade");
    QTest::newRow("mode 0, same version") << kRunning << kRunning << "0" << false << false;
    QTest::newRow("mode 0, older offer") << kRunning << "1.3.9.9"
                                         << "0" << false << false;
    QTest::newRow("mode 0, newer") << kRunning << kLatest << "0" << false << true;
    // A running version of three parts must still compare with one of four: 1.4.0 is older than
    // 1.5.0.0.
    QTest::newRow("mode 0, three-part running") << "1.4.0" << kLatest << "0" << false << true;
    QTest::newRow("mode 1, deployed") << kRunning << kLatest << "1" << true << false;
    QTest::newRow("mode 1, older not deployed") << kRunning << "1.3.0.0"
                                                << "1" << false << true;
    QTest::newRow("mode 2") << kRunning << kLatest << "2" << false << false;
    QTest::newRow("no version offered") << kRunning << ""
                                        << "0" << false << false;
}

void TestUpgradeMgr::versionTests()
{
    QFETCH(QString, running);
    QFETCH(QString, latest);
    QFETCH(QString, versionMode);
    QFETCH(bool, deployed);
    QFETCH(bool, upgrade);
    setRunningVersion(running);
    // A deploy.s file in the version's folder marks it as deployed; an empty one is enough.
    if (deployed)
        writeFile(UpgradeMgr::instance()->installRoot().versionDir(latest) + QStringLiteral("/deploy.s"), "");
    QJsonObject data = offer();
    data[QStringLiteral("LatestVer")] = latest;
    data[QStringLiteral("versionMode")] = versionMode;
    serve(data);
    QSignalSpy noVersion(UpgradeMgr::instance(), &UpgradeMgr::signal_on_no_new_version);
    // An asked check prompts for every upgrade, so a row ends either in one prompt or in one "no
    // new version" signal.
    check(true);
    QCOMPARE(noVersion.count(), upgrade ? 0 : 1);
    QCOMPARE(markerCount(QStringLiteral("onHasNewVersion")), upgrade ? 1 : 0);
}

void TestUpgradeMgr::supervisionIgnoresAnswer()
{
    // Supervision is global state taken from this start parameter, so it must be set before the
    // check and is reset at the end.
    analysisSupervisionParameter(QStringLiteral("supervisionClass/?token=t&classId=50001"));
    QVERIFY(isSupervision());
    serve(offer());
    QSignalSpy noVersion(UpgradeMgr::instance(), &UpgradeMgr::signal_on_no_new_version);
    UpgradeMgr::instance()->goCheck(true);
    // check() would time out here, because the answer is dropped before any of the lines it waits
    // for is logged.
    QVERIFY(QTest::qWaitFor([this] { return m_log->contains(QStringLiteral("version answer ignored")); }, 10000));
    QCoreApplication::processEvents();
    QCOMPARE(noVersion.count(), 0);
    QVERIFY(!UpgradeMgr::instance()->updatePrompt());
    QVERIFY(!m_log->contains(QStringLiteral("slot_onSuccess_checkUpgrade")));
    resetSupervisionForTesting();
}

// A server error and a body that is not JSON must both end as "no new version", signalled exactly
// once and without a prompt, so whoever asked still gets an answer.
void TestUpgradeMgr::failedCheckReportsNoVersion()
{
    for (const QByteArray &body :
        {QByteArray(R"({"errorCode":500,"errorMsg":"down","data":null})"), QByteArray("not json at all")}) {
        m_log->clear();
        serveRaw(body);
        QSignalSpy noVersion(UpgradeMgr::instance(), &UpgradeMgr::signal_on_no_new_version);
        UpgradeMgr::instance()->goCheck(true);
        QVERIFY(noVersion.wait(10000));
        QCOMPARE(noVersion.count(), 1);
        QVERIFY(!UpgradeMgr::instance()->updatePrompt());
    }
}

// An empty testOwner folder from an earlier run can be removed, so the root still counts as
// writable and the automatic install goes ahead. The decision table covers the folder that cannot
// be removed.
void TestUpgradeMgr::leftoverTestOwnerRemovedFirst()
{
    const QString probe = UpgradeMgr::instance()->installRoot().path() + QStringLiteral("/testOwner");
    QVERIFY(QDir().mkpath(probe));
    serve(offer(QStringLiteral("0"), QStringLiteral("1")));
    check(false);
    QVERIFY(m_log->contains(QStringLiteral("testOwner exist")));
    QCOMPARE(markerCount(QStringLiteral("onAutoInstall")), 1);
    // Neither the leftover nor the folder made by the manager's own test may remain.
    QVERIFY(!QFileInfo::exists(probe));
}

void TestUpgradeMgr::readOnlyRootPrompts()
{
    const QString root = UpgradeMgr::instance()->installRoot().path();
    QVERIFY(QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Some users, such as root, can write in spite of the permissions. Making a folder is the only
    // reliable way to find out, and in that case the test has nothing to show.
    const bool rootWritesAnyway = QDir(root).mkdir(QStringLiteral("probe"));
    QDir(root).rmdir(QStringLiteral("probe"));
    if (rootWritesAnyway) {
        // QSKIP returns at once, so the permissions are restored first; the temporary folder has
        // to be writable to be deleted.
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QSKIP("this user writes into read-only folders; the decision table covers an unusable root");
    }
    serve(offer(QStringLiteral("1"), QStringLiteral("1")));
    check(false);
    // Restored before the comparisons, as a failing one would return and leave the folder
    // read-only.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(markerCount(QStringLiteral("onHasNewVersion")), 1);
    QCOMPARE(markerCount(QStringLiteral("onSilentInstall")), 0);
}

void TestUpgradeMgr::outsideInstallLayoutOnlyPrompts()
{
    useInstallRoot(false);
    // The place where the writability test would create its folder if the parent of bin were
    // mistaken for an install root.
    const QString probe = UpgradeMgr::instance()->installRoot().programDir() + QStringLiteral("/../testOwner");
    // In a valid root these flags mean a silent install, so a prompt here can only come from the
    // layout.
    serve(offer(QStringLiteral("1"), QStringLiteral("1")));
    check(false);
    QCOMPARE(markerCount(QStringLiteral("onHasNewVersion")), 1);
    QVERIFY(m_log->contains(QStringLiteral("not run from an install root")));
    QVERIFY(!QFileInfo::exists(probe));
    QVERIFY(!InstallerDownloadMgr::instance()->isDownloading());
    QVERIFY(m_deployments.isEmpty());
}

// A download is stopped while its percent is below the ratio: 49 is below 50, 50 is not. An empty
// ratio stops even at 99, and text that is not a number stops nothing, not even at 1.
void TestUpgradeMgr::stopRatio_data()
{
    QTest::addColumn<QString>("ratio");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("stops");
    QTest::newRow("50 at 49") << "50" << 49 << true;
    QTest::newRow("50 at 50") << "50" << 50 << false;
    QTest::newRow("empty stops any") << "" << 99 << true;
    QTest::newRow("not a number stops none") << "abc" << 1 << false;
}

void TestUpgradeMgr::stopRatio()
{
    QFETCH(QString, ratio);
    QFETCH(int, percent);
    QFETCH(bool, stops);
    // A package whose first part already lies in the temporary file: the download resumes there,
    // and the request for the rest never gets an answer, so the percent stays put.
    const int size = 1000;
    // With 1000 bytes one percent is exactly 10 bytes: 49 percent puts 490 bytes into the
    // temporary file, with no rounding in the reported value.
    m_package = QByteArray(size, 'p');
    m_server->route(kPackagePath, [this](const HttpRecordedRequest &request) {
        // The one-byte request is still answered, so the downloader gets as far as resuming; only
        // the request for the remaining bytes hangs.
        if (request.header("Range") == "bytes=0-0")
            return rangedFileAnswer(request, m_package, RangeMode::Honour);
        return HttpCannedAnswer::hang();
    });
    const QString url = m_server->url(kPackagePath);
    // The downloader keeps unfinished data under the final name plus ".download" and resumes from
    // what it finds there.
    writeFile(localFilePathForUrl(url, installerDownloadDir()) + QStringLiteral(".download"),
        m_package.left(size * percent / 100));
    QJsonObject data = offer(QStringLiteral("1"), QStringLiteral("1"));
    data[QStringLiteral("ignoreRatio")] = ratio;
    serve(data);
    check(false);
    auto *download = InstallerDownloadMgr::instance();
    // The ratio is tested only after the resumed download reports the prepared percent; before
    // that the stop would act on another value.
    QVERIFY(QTest::qWaitFor([&] { return download->isDownloading() && download->downloadPercent() == percent; }, 5000));
    UpgradeMgr::instance()->stopDownloadBelowRatio();
    QCOMPARE(!download->isDownloading(), stops);
    // Puts back the normal route, which later tests rely on. m_package keeps its new bytes, and
    // offer() hashes them anew.
    m_server->route(kPackagePath,
        [this](const HttpRecordedRequest &request) { return rangedFileAnswer(request, m_package, RangeMode::Honour); });
}

void TestUpgradeMgr::classCloseResumes()
{
    serve(offer(QStringLiteral("1"), QStringLiteral("1")));
    check(false);
    auto *download = InstallerDownloadMgr::instance();
    // How far the transfer got during check() depends on timing, so running, deployed or merely
    // queued all pass.
    QVERIFY(download->isDownloading() || !m_deployments.isEmpty() || download->hasTask());
    download->stopDownload();
    QVERIFY(!download->isDownloading());
    // Must pick up the task stopped above without a new version check.
    UpgradeMgr::instance()->resumeInstallerDownload();
    QVERIFY(download->isDownloading());
    // Creating the spy this late loses nothing: the download was still running one line up, and no
    // events are processed in between.
    QSignalSpy done(download, &InstallerDownloadMgr::signal_newVersionDownloaded);
    QVERIFY(done.wait(10000));
    QTRY_COMPARE(m_deployments.size(), 1);
    QCOMPARE(m_deployments.first().version, kLatest);
}

// Download progress fills the bar only up to 95; the rest is left for the deployment. The value is
// percent * 95 / 100 rounded down, so 50 gives 47 and 99 gives 94, and 250 is held at 95.
void TestUpgradeMgr::dialogShowsDownloadShare()
{
    serve(offer(QStringLiteral("0"), QStringLiteral("1")));
    check(false);
    UpgradeProcessDialog *dialog = UpgradeMgr::instance()->packageDialog();
    QVERIFY(dialog);
    auto *bar = dialog->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QVERIFY(bar);
    const QList<QPair<int, int>> steps {{0, 0}, {50, 47}, {99, 94}, {100, 95}, {250, 95}};
    for (const auto &[percent, shown] : steps) {
        // Emitted by hand with no event loop in between, so the real download cannot move the bar
        // before it is read.
        emit InstallerDownloadMgr::instance()->signal_onDownloadProcessPercent(percent);
        QCOMPARE(bar->value(), shown);
    }
}

// The package already lies under its final name with the right checksum, so deployment starts
// within the check itself and the bar begins at 95.
void TestUpgradeMgr::downloadedPackageShowsDeployAtOnce()
{
    writeFile(localFilePathForUrl(m_server->url(kPackagePath), installerDownloadDir()), m_package);
    serve(offer(QStringLiteral("0"), QStringLiteral("1")));
    check(false);
    UpgradeProcessDialog *dialog = UpgradeMgr::instance()->packageDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QProgressBar *>(QStringLiteral("progressBar"))->value(), 95);
    QCOMPARE(m_deployments.size(), 1);
    QCOMPARE(m_deployments.first().version, kLatest);
    // Proves that the file on disk was used: the package was not requested even once.
    QVERIFY(m_server->requests(kPackagePath).isEmpty());
}

// The name matches but the checksum does not, so the file must not be deployed and has to be
// replaced by a new download.
void TestUpgradeMgr::staleDownloadedPackageIsFetchedAgain()
{
    const QString path = localFilePathForUrl(m_server->url(kPackagePath), installerDownloadDir());
    writeFile(path, "an older build under the same name");
    serve(offer(QStringLiteral("1"), QStringLiteral("1")));
    check(false);
    QVERIFY(m_deployments.isEmpty());
    QSignalSpy done(InstallerDownloadMgr::instance(), &InstallerDownloadMgr::signal_newVersionDownloaded);
    QVERIFY(done.wait(10000));
    QTRY_COMPARE(m_deployments.size(), 1);
    // Reads the very path given to the deploy hook, so the test covers what would be installed and
    // not just what was downloaded.
    QFile file(m_deployments.first().path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), m_package);
}

// Cancelling only dismisses the dialog. Download and deployment go on, but the end is quiet: the
// launch configuration is switched, without a box and without an exit.
void TestUpgradeMgr::cancelKeepsDownloadAndSwitchesWithoutExit()
{
    serve(offer(QStringLiteral("0"), QStringLiteral("1")));
    check(false);
    QPointer<UpgradeProcessDialog> dialog = UpgradeMgr::instance()->packageDialog();
    QVERIFY(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelBtn")), Qt::LeftButton);
    QVERIFY(!UpgradeMgr::instance()->packageDialog());
    QSignalSpy done(InstallerDownloadMgr::instance(), &InstallerDownloadMgr::signal_newVersionDownloaded);
    QVERIFY(done.wait(10000));
    QTRY_COMPARE(m_deployments.size(), 1);
    // The deployer reports back; the configuration switches, nothing restarts.
    writeFile(UpgradeMgr::instance()->installRoot().versionDir(kLatest) + QStringLiteral("/deploy.s"), "");
    emit InstallerDeployMgr::instance()->signal_taskFinish(kLatest, true);
    QVERIFY(m_exits.isEmpty());
    QVERIFY(m_boxes.isEmpty());
    // Read from disk by a new QSettings object. The target key names the version to launch, so it
    // shows the switch.
    QSettings launch(UpgradeMgr::instance()->installRoot().launchConfigPath(), QSettings::IniFormat);
    QVERIFY(launch.contains(QStringLiteral("target")));
}

void TestUpgradeMgr::deployFinish_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("success") << kLatest << true << true;
    QTest::newRow("another version") << "1.4.5.0" << true << false;
    QTest::newRow("failure") << kLatest << false << false;
}

void TestUpgradeMgr::deployFinish()
{
    QFETCH(QString, version);
    QFETCH(bool, success);
    QFETCH(bool, restarts);
    QJsonObject data = offer(QStringLiteral("0"), QStringLiteral("1"));
    data[QStringLiteral("versionMode")] = QStringLiteral("1");
    serve(data);
    check(false);
    QVERIFY(UpgradeMgr::instance()->packageDialog());
    // Has to come after check(): in mode 1 an existing deploy.s would make the offer count as
    // deployed, and no dialog would open.
    writeFile(UpgradeMgr::instance()->installRoot().versionDir(version) + QStringLiteral("/deploy.s"), "");
    emit InstallerDeployMgr::instance()->signal_taskFinish(version, success);
    // The dialog closes in all three rows, also when nothing is installed.
    QVERIFY(!UpgradeMgr::instance()->packageDialog());
    QSettings launch(UpgradeMgr::instance()->installRoot().launchConfigPath(), QSettings::IniFormat);
    // Without a switch the key is absent and reads as an empty text.
    QCOMPARE(launch.value(QStringLiteral("target")).toString(), restarts ? kLatest : QString());
    QCOMPARE(m_boxes.size(), restarts ? 1 : 0);
    if (restarts)
        QCOMPARE(m_boxes.first(), QStringLiteral("%1|").arg(MessageBoxGate::About) + text("downloadedtoinstall"));
    QCOMPARE(m_helperStops, restarts ? 1 : 0);
    // With the dialog still open, success tells the user, stops the helper and leaves with code
    // 125, once each.
    QCOMPARE(m_exits, restarts ? QList<int> {125} : QList<int> {});
}

// Three checks that only prompt are followed by one that installs. Package, box and exit must
// still come once, so earlier checks may not leave work or connections behind that fire again.
void TestUpgradeMgr::repeatedChecksDeployOnce()
{
    serve(offer(QStringLiteral("0"), QStringLiteral("0")));
    for (int i = 0; i < 3; ++i) {
        // Otherwise the line from the previous round would satisfy check() before the new answer
        // is in.
        m_log->clear();
        check(false);
    }
    // The third check's offer is installed with a dialog.
    serve(offer(QStringLiteral("0"), QStringLiteral("1")));
    m_log->clear();
    check(false);
    QVERIFY(UpgradeMgr::instance()->packageDialog());
    QSignalSpy done(InstallerDownloadMgr::instance(), &InstallerDownloadMgr::signal_newVersionDownloaded);
    QVERIFY(done.wait(10000));
    QCoreApplication::processEvents();
    QCOMPARE(m_deployments.size(), 1);
    writeFile(UpgradeMgr::instance()->installRoot().versionDir(kLatest) + QStringLiteral("/deploy.s"), "");
    emit InstallerDeployMgr::instance()->signal_taskFinish(kLatest, true);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_exits, QList<int> {125});
}

// The first digest is taken from the same text as m_installer and must change with it; upper case
// shows that letter case is ignored. An empty or malformed checksum counts as a mismatch, so an
// installer without a usable digest is not started.
void TestUpgradeMgr::installer_data()
{
    QTest::addColumn<QString>("serverMd5");
    QTest::addColumn<bool>("starts");
    QTest::newRow("matching, upper case") << md5Of("#!/bin/sh\necho installer ran\n").toUpper() << true;
    QTest::newRow("different") << md5Of("something else") << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("malformed") << "xyz" << false;
}

void TestUpgradeMgr::installer()
{
    QFETCH(QString, serverMd5);
    QFETCH(bool, starts);
    serve(offer());
    check(false);
    QPeltoUpdateWidget *prompt = UpgradeMgr::instance()->updatePrompt();
    QVERIFY(prompt);
    // Copies the prompt's own offer and changes only the checksum, so address and version stay
    // those the server sent.
    UpgradeInfoEntity info = prompt->upgradeInfo();
    info.fileMd5 = serverMd5;
    prompt->setUpgradeInfo(info);
    QTest::mouseClick(prompt->findChild<QPushButton *>(QStringLiteral("nowUpdateButton")), Qt::LeftButton);
    QVERIFY(!prompt->isVisible());
    // The click only starts the download; this line is logged when it has ended, and the checksum
    // result is visible by then.
    QVERIFY(QTest::qWaitFor([this] { return m_log->contains(QStringLiteral("slot_onFinish_download")); }, 10000));
    QVERIFY(!UpgradeMgr::instance()->installerDialog());
    if (starts) {
        QCOMPARE(m_starter.started.size(), 1);
        // The started file must be the downloaded one in the installer folder.
        QVERIFY(m_starter.started.first().startsWith(installerDownloadDir()));
        QCOMPARE(m_previewEnds, 1);
        // 124 is the installer path's own exit code, different from the 125 used after a package.
        QCOMPARE(m_exits, QList<int> {124});
        QVERIFY(m_boxes.isEmpty());
    } else {
        QVERIFY(m_starter.started.isEmpty());
        QVERIFY(m_exits.isEmpty());
        // A mismatch must be shown to the user as an error, and the program keeps running.
        QCOMPARE(m_boxes, QStringList {QStringLiteral("%1|").arg(MessageBoxGate::Critical) + text("filedamaged")});
    }
}

// Version and checksum are in order, so the plain http address is the sole reason for the refusal.
// It happens within the call, before anything is fetched.
void TestUpgradeMgr::plainHttpInstallerRefused()
{
    UpgradeInfoEntity info;
    info.latestVersion = kLatest;
    info.downloadMainUrl = QStringLiteral("http://127.0.0.1:9/installer.sh");
    info.fileMd5 = md5Of(m_installer);
    UpgradeMgr::instance()->upgrade(info);
    QVERIFY(!UpgradeMgr::instance()->installerDialog());
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY(m_starter.started.isEmpty());
}

// The decision still falls on the automatic install, as the marker shows. The refusal comes after
// it, when the package address turns out not to be https, and leaves neither dialog nor download.
void TestUpgradeMgr::plainHttpPackageRefused()
{
    QJsonObject data = offer(QStringLiteral("0"), QStringLiteral("1"));
    data[QStringLiteral("zipUrl")] = QStringLiteral("http://127.0.0.1:9/pelto-1.5.0.0.zip");
    serve(data);
    check(false);
    QCOMPARE(markerCount(QStringLiteral("onAutoInstall")), 1);
    QVERIFY(!UpgradeMgr::instance()->packageDialog());
    QVERIFY(!InstallerDownloadMgr::instance()->isDownloading());
}

PELTO_QTEST_MAIN(TestUpgradeMgr)
#include "tst_upgrademgr.moc"
