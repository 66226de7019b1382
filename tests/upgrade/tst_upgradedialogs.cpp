/*
 * Clicks through the upgrade widgets as a user would and checks what they show, hide, emit and
 * hand to UpgradeMgr. For each test row, init() builds a shown main window with a hidden shade,
 * passes both to UpgradeMgr through its hooks, and replaces message boxes with a handler that
 * records the text and returns a preset answer. Version checks go to a local https server that
 * answers "nothing new" unless a test swaps the reply. Widgets are looked up by object name, so
 * renaming one breaks the lookup here. cleanup() takes panel, window and manager down again.
 */
#include "core/BuiltinSettings.h"
#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "core/Translatelanguage.h"
#include "device/QPeltoSettingWidget.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "upgrade/QPeltoUpdateWidget.h"
#include "upgrade/UpgradeMgr.h"
#include "upgrade/UpgradeProcessDialog.h"
#include "widgets/MessageBoxGate.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrl>

#include <memory>

using pelto::test::TestServices;

namespace {

const QString kCheckPath = QStringLiteral("/PTV1/Public/pcNewUpdate");
// An empty data object carries no LatestVer, and the check then reports that there is no new
// version.
const QByteArray kNoNewVersion = R"({"errorCode":200,"errorMsg":"","data":{}})";

// Takes the expected wording from the language table loaded in initTestCase(), so a changed
// translation does not break the comparisons.
QString text(const char *key)
{
    return Translatelanguage::instance()->translate(QString::fromLatin1(key), 0);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // On failure QVERIFY returns from this helper only: the test counts as failed, but the caller
    // goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Receives what the desktop opener would open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices invokes this by the name "open", so it has to stay a slot with a single
    // QUrl parameter.
    void open(const QUrl &url) { opened << url; }
};

} // namespace

// The package progress dialog, the student settings panel and the update prompt.
class TestUpgradeDialogs : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds these four by name: the TestCase pair runs once around the whole run, init()
    // and cleanup() around every test and every data row.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // A slot ending in _data supplies the rows for the test of the same name, which then runs once
    // per row.
    void progressDialogCancel_data();
    void progressDialogCancel();
    void settingPages();
    void clearEmptiesOnlyResourceFolder();
    void openUsesDesktopOpener();
    void latestVersionBoxOnlyOnAskingPanel();
    void settingCloseHidesShade();
    void promptTexts();
    void promptNextTipKeepsShadeUnderSettings_data();
    void promptNextTipKeepsShadeUnderSettings();
    void promptNowUpdateHidesShade();
    void newVersionPromptGoesToHost_data();
    void newVersionPromptGoesToHost();

private:
    // Finds a descendant by type and object name. A miss ends the run through qFatal instead of
    // returning null, so callers use the result without a check.
    template<typename T> static T *child(QWidget *parent, const char *name)
    {
        auto *found = parent->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }

    std::unique_ptr<LocalHttpServer> m_server;
    // Texts of the boxes asked for since init(), in order.
    QStringList m_boxes;
    int m_cacheClears = 0;
    QMessageBox::StandardButton m_clearAnswer = QMessageBox::Yes; // the answer to the clear question
    std::unique_ptr<QWidget> m_main;
    // Owned by m_main as its child; the QPointer turns null when the window is destroyed.
    QPointer<QWidget> m_shade;
    // The panel of the current test, if it made one. settingPanel in m_home reads it at call time,
    // so a test must assign it before the prompt asks for it.
    QPointer<QWidget> m_panel;
    HomeWindowAccess m_home;
};

void TestUpgradeDialogs::initTestCase()
{
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    pelto::test::trustTestCa();
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    QVERIFY(m_server->isListening());
    m_server->reply(kCheckPath, kNoNewVersion);
    pelto::test::TestDevConfig::pointAt(m_server->baseUrl());
}

void TestUpgradeDialogs::cleanupTestCase()
{
    // The handler captures this fixture, so it is taken out before the fixture is destroyed.
    MessageBoxGate::setHandler({});
    pelto::test::TestDevConfig::reset();
}

void TestUpgradeDialogs::init()
{
    m_boxes.clear();
    m_cacheClears = 0;
    m_clearAnswer = QMessageBox::Yes;
    MessageBoxGate::setHandler([this](const MessageBoxGate::Request &request) {
        m_boxes << request.text;
        // The clear question is the box asked as a warning, so only that kind gets the adjustable
        // answer.
        return request.kind == MessageBoxGate::Warning ? m_clearAnswer : QMessageBox::Ok;
    });
    m_main = std::make_unique<QWidget>();
    m_shade = new QWidget(m_main.get());
    // Showing a window also shows its children unless they were hidden explicitly, so without this
    // call the shade would appear along with m_main below.
    m_shade->hide();
    m_home = {};
    // These lambdas read the members when they are called, so they also see a panel that a test
    // creates later.
    m_home.mainWindow = [this] { return m_main.get(); };
    m_home.shade = [this] { return m_shade.data(); };
    m_home.showShade = [this] { m_shade->show(); };
    m_home.settingPanel = [this] { return m_panel.data(); };
    UpgradeMgr::Hooks hooks;
    hooks.home = m_home;
    UpgradeMgr::instance()->setHooks(hooks);
    // isVisible() is true only if all ancestors are shown too, so the checks on the shade need a
    // shown main window.
    m_main->show();
}

// A panel without a parent has no other owner, so it is deleted here; one under the shade goes
// just before its parent does. If the panel is already gone, the QPointer is null and the delete
// does nothing.
void TestUpgradeDialogs::cleanup()
{
    delete m_panel.data();
    m_main.reset();
    TestServices::reset<UpgradeMgr>();
}

// The cancels column is the expected number of signal_cancel emissions. Closing twice must still
// count as one cancel, and a close by the manager must not count as one.
void TestUpgradeDialogs::progressDialogCancel_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("cancels");
    QTest::newRow("system close") << "close" << 1;
    QTest::newRow("closed twice") << "close twice" << 1;
    QTest::newRow("by the manager") << "code" << 0;
    QTest::newRow("cancel button") << "button" << 1;
}

void TestUpgradeDialogs::progressDialogCancel()
{
    QFETCH(QString, how);
    QFETCH(int, cancels);
    // The QPointer shows whether the dialog is still alive, both between the two closes and in the
    // last check.
    QPointer<UpgradeProcessDialog> dialog = new UpgradeProcessDialog;
    dialog->show();
    QSignalSpy cancelled(dialog.data(), &UpgradeProcessDialog::signal_cancel);
    if (how == QLatin1String("close")) {
        dialog->close();
    } else if (how == QLatin1String("close twice")) {
        dialog->close();
        if (dialog)
            dialog->close();
    } else if (how == QLatin1String("code")) {
        dialog->closeByCode();
    } else {
        QTest::mouseClick(child<QPushButton>(dialog, "cancelBtn"), Qt::LeftButton);
    }
    QCOMPARE(cancelled.count(), cancels);
    // It deletes itself once closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // deleteLater() only posts an event. The line above delivers it at once, so the pointer must
    // be null by now.
    QVERIFY(!dialog);
}

// Walks from the welcome page to the file page and on to the version page, checking at each step
// that the widgets of the page left behind are hidden again.
void TestUpgradeDialogs::settingPages()
{
    auto *panel = new QPeltoSettingWidget;
    m_panel = panel;
    panel->show();
    auto *edit = child<QLineEdit>(panel, "filePathEdit");
    auto *version = child<QLabel>(panel, "verInforLabel");
    QVERIFY(child<QLabel>(panel, "welcomeLabel")->isVisible());
    QVERIFY(!edit->isVisible());
    QVERIFY(!version->isVisible());

    QTest::mouseClick(child<QPushButton>(panel, "fileMgrButton"), Qt::LeftButton);
    QVERIFY(edit->isVisible());
    QVERIFY(!version->isVisible());
    QVERIFY(!child<QLabel>(panel, "welcomeLabel")->isVisible());
    QCOMPARE(edit->text(), downloadResourceDir());
    QCOMPARE(child<QPushButton>(panel, "fileMgrButton")->property("selected").toBool(), true);

    QTest::mouseClick(child<QPushButton>(panel, "verInforButton"), Qt::LeftButton);
    QVERIFY(!edit->isVisible());
    QVERIFY(version->isVisible());
    QVERIFY(child<QPushButton>(panel, "updateButton")->isVisible());
    // The prefix depends on the role, so the expected text is built from the same role and version
    // settings instead of being fixed.
    QCOMPARE(version->text(), (isStudentRole() ? QStringLiteral("版本:") : QStringLiteral("Version:")) + appVersion());
    // Selecting another page must also take the mark off the button chosen before.
    QCOMPARE(child<QPushButton>(panel, "fileMgrButton")->property("selected").toBool(), false);
}

// Fills the download folder with a plain file, a hidden one, a nested one and a link, then clicks
// clear twice: once declined, once agreed.
void TestUpgradeDialogs::clearEmptiesOnlyResourceFolder()
{
    const QString resources = downloadResourceDir();
    writeFile(resources + QStringLiteral("/lesson.pdf"), "pdf");
    writeFile(resources + QStringLiteral("/.hidden"), "h");
    writeFile(resources + QStringLiteral("/50001/h5/index.html"), "html");
    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath(QStringLiteral("precious.txt")), "keep me");
    // A link inside the folder goes; what it points at stays.
    QVERIFY(QFile::link(elsewhere.path(), resources + QStringLiteral("/link")));

    // The callback passed here must run once for the agreed clear and not at all for the declined
    // one.
    auto *panel = new QPeltoSettingWidget(nullptr, [this] { ++m_cacheClears; });
    m_panel = panel;
    panel->show();
    QTest::mouseClick(child<QPushButton>(panel, "fileMgrButton"), Qt::LeftButton);
    // The edit now names a folder that has to survive. If clearing took its target from this text,
    // precious.txt would be lost.
    child<QLineEdit>(panel, "filePathEdit")->setText(elsewhere.path());
    QSignalSpy refresh(SignalQueueMgr::instance(), &SignalQueueMgr::signal_updateResDownloadicon);
    // Declined, nothing goes; agreed, the folder is emptied.
    m_clearAnswer = QMessageBox::No;
    QTest::mouseClick(child<QPushButton>(panel, "clearDirButton"), Qt::LeftButton);
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY(QFile::exists(resources + QStringLiteral("/lesson.pdf")));
    QCOMPARE(m_cacheClears, 0);
    QCOMPARE(refresh.count(), 0);
    // Taking the question out empties the record, so the second round can be compared as a whole:
    // the same question, then the "all clear" text.
    const QString question = m_boxes.takeFirst();
    m_clearAnswer = QMessageBox::Yes;
    QTest::mouseClick(child<QPushButton>(panel, "clearDirButton"), Qt::LeftButton);

    QVERIFY(QFileInfo(resources).isDir());
    // Without the Hidden filter a left-over .hidden file would go unnoticed and the folder would
    // look empty.
    QCOMPARE(QDir(resources).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList());
    QVERIFY(QFileInfo::exists(elsewhere.filePath(QStringLiteral("precious.txt"))));
    QCOMPARE(m_cacheClears, 1);
    QCOMPARE(m_boxes, (QStringList {question, text("allclear")}));
    QCOMPARE(refresh.count(), 1);
}

void TestUpgradeDialogs::openUsesDesktopOpener()
{
    UrlRecorder recorder;
    // Sends file URLs to the recorder, so no real file manager opens during the test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    auto *panel = new QPeltoSettingWidget;
    m_panel = panel;
    panel->show();
    QTest::mouseClick(child<QPushButton>(panel, "fileMgrButton"), Qt::LeftButton);
    // Spaces, quotes and an ampersand would be mangled if the path were pasted into a command
    // line; the recorded URL has to match it exactly.
    const QString odd = QDir(downloadResourceDir()).filePath(QStringLiteral("a folder \"quoted\" & more"));
    QDir().mkpath(odd);
    child<QLineEdit>(panel, "filePathEdit")->setText(odd);
    QTest::mouseClick(child<QPushButton>(panel, "openDirButton"), Qt::LeftButton);
    // Comes before the comparisons because a failing QCOMPARE returns at once and would skip it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(recorder.opened, QList<QUrl> {QUrl::fromLocalFile(odd)});
    QCOMPARE(child<QPushButton>(panel, "openDirButton")->property("chosen").toBool(), true);
    QCOMPARE(child<QPushButton>(panel, "clearDirButton")->property("chosen").toBool(), false);
}

// Runs two checks against the same answer. Only the prompt widget differs, and it alone decides
// whether a box appears.
void TestUpgradeDialogs::latestVersionBoxOnlyOnAskingPanel()
{
    auto *panel = new QPeltoSettingWidget;
    m_panel = panel;
    panel->show();
    QSignalSpy noVersion(UpgradeMgr::instance(), &UpgradeMgr::signal_on_no_new_version);

    // The main window's own check finds nothing: no box.
    UpgradeMgr::instance()->setPromptWidget(m_main.get());
    UpgradeMgr::instance()->goCheck(false);
    QVERIFY(noVersion.wait(10000));
    QVERIFY(m_boxes.isEmpty());

    QTest::mouseClick(child<QPushButton>(panel, "verInforButton"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(panel, "updateButton"), Qt::LeftButton);
    // The click must have made the panel the prompt widget before the answer arrives, since the
    // answer is handled according to that widget.
    QCOMPARE(UpgradeMgr::instance()->getPromptWidget(), panel);
    QVERIFY(noVersion.wait(10000));
    QCOMPARE(m_boxes, QStringList {text("alreadylatestversion")});
}

void TestUpgradeDialogs::settingCloseHidesShade()
{
    auto *panel = new QPeltoSettingWidget(m_shade);
    m_panel = panel;
    m_shade->show();
    panel->show();
    UpgradeMgr::instance()->setPromptWidget(panel);
    QTest::mouseClick(child<QPushButton>(panel, "closeBtn"), Qt::LeftButton);
    QVERIFY(!m_shade->isVisible());
    // Under a hidden shade isVisible() would be false in any case; isHidden() proves that the
    // panel itself was hidden.
    QVERIFY(panel->isHidden());
    QCOMPARE(UpgradeMgr::instance()->getPromptWidget(), nullptr);
}

void TestUpgradeDialogs::promptTexts()
{
    QPeltoUpdateWidget prompt({});
    // A prompt that was given no offer shows this preset version and log text.
    QCOMPARE(prompt.version(), QStringLiteral("1.3.3.1"));
    QVERIFY(prompt.updateLog().startsWith(QString::fromUtf8("1. 暂无更新信息;")));
    QVERIFY(child<QTextEdit>(&prompt, "updateInforTextEdit")->isReadOnly());
    prompt.setVersion(QStringLiteral("1.5.0.0"));
    prompt.setUpdateLog(QStringLiteral("better video"));
    QCOMPARE(child<QLabel>(&prompt, "versionInforLabel")->text(), QString::fromUtf8("版本号 V1.5.0.0"));
    QCOMPARE(child<QTextEdit>(&prompt, "updateInforTextEdit")->toPlainText(), QStringLiteral("better video"));
    QVERIFY(prompt.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(prompt.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// Both buttons follow one rule: the shade stays exactly when the settings panel is visible,
// because the panel still needs it.
void TestUpgradeDialogs::promptNextTipKeepsShadeUnderSettings_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("settingsVisible");
    QTest::addColumn<bool>("shadeStays");
    QTest::newRow("next tip, settings shown") << "nextTipButton" << true << true;
    QTest::newRow("next tip, no settings") << "nextTipButton" << false << false;
    QTest::newRow("close, settings shown") << "closeButton" << true << true;
    QTest::newRow("close, no settings") << "closeButton" << false << false;
}

void TestUpgradeDialogs::promptNextTipKeepsShadeUnderSettings()
{
    QFETCH(QString, button);
    QFETCH(bool, settingsVisible);
    QFETCH(bool, shadeStays);
    auto *panel = new QPeltoSettingWidget(m_shade);
    m_panel = panel;
    m_shade->show();
    panel->setVisible(settingsVisible);
    QPeltoUpdateWidget prompt(m_home);
    prompt.show();
    QTest::mouseClick(prompt.findChild<QPushButton *>(button), Qt::LeftButton);
    QVERIFY(prompt.isHidden());
    QCOMPARE(m_shade->isVisible(), shadeStays);
}

// Unlike "next tip", accepting the update takes the shade down even though the settings panel is
// shown.
void TestUpgradeDialogs::promptNowUpdateHidesShade()
{
    auto *panel = new QPeltoSettingWidget(m_shade);
    m_panel = panel;
    m_shade->show();
    panel->show();
    QPeltoUpdateWidget prompt(m_home);
    UpgradeInfoEntity info;
    info.latestVersion = QStringLiteral("1.5.0.0");
    info.downloadMainUrl = m_server->url(QStringLiteral("/installers/none.sh"));
    prompt.setUpgradeInfo(info);
    prompt.show();
    QTest::mouseClick(child<QPushButton>(&prompt, "nowUpdateButton"), Qt::LeftButton);
    QVERIFY(prompt.isHidden());
    QVERIFY(!m_shade->isVisible());
    // The full-installer path took the prompt's offer.
    QCOMPARE(UpgradeMgr::instance()->upgradeInfo().downloadMainUrl, info.downloadMainUrl);
}

// The kept column tells whether the host's callback receives the prompt. That needs a main window
// and a host that is alive and still registered; removing a different widget changes nothing.
void TestUpgradeDialogs::newVersionPromptGoesToHost_data()
{
    QTest::addColumn<bool>("mainOpen");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("kept");
    QTest::newRow("host lives") << true << "lives" << true;
    QTest::newRow("no main window") << false << "lives" << false;
    QTest::newRow("host removed") << true << "removed" << false;
    QTest::newRow("another window removed") << true << "other removed" << true;
    QTest::newRow("host gone") << true << "gone" << false;
}

void TestUpgradeDialogs::newVersionPromptGoesToHost()
{
    QFETCH(bool, mainOpen);
    QFETCH(QString, host);
    QFETCH(bool, kept);
    UpgradeMgr *upgrade = UpgradeMgr::instance();
    if (!mainOpen) {
        UpgradeMgr::Hooks hooks;
        // setHooks() gets a whole new set, so the fixture's access is copied first and only the
        // main window is overridden.
        hooks.home = m_home;
        hooks.home.mainWindow = [] { return nullptr; };
        upgrade->setHooks(hooks);
    }
    // Held by a unique_ptr so that the "gone" row can destroy the host while it is registered.
    auto keeper = std::make_unique<QWidget>();
    QWidget other;
    QList<QPeltoUpdateWidget *> keptPrompts;
    upgrade->setUpdatePromptHost(keeper.get(), [&keptPrompts](QPeltoUpdateWidget *prompt) { keptPrompts << prompt; });
    if (host == QLatin1String("removed"))
        upgrade->removeUpdatePromptHost(keeper.get());
    else if (host == QLatin1String("other removed"))
        upgrade->removeUpdatePromptHost(&other);
    else if (host == QLatin1String("gone"))
        keeper.reset();

    m_server->reply(kCheckPath,
        R"({"errorCode":200,"errorMsg":"","data":{"LatestVer":"99.0.0.0","UpdateLog":"better video",)"
        R"("type":1,"status":1,"silentMode2":"0","autoInstall2":"0"}})");
    // The server is shared by all tests; the guard restores the plain answer even when a check
    // below returns early.
    const auto noOffer = qScopeGuard([this] { m_server->reply(kCheckPath, kNoNewVersion); });
    upgrade->goCheck(true);
    QVERIFY(QTest::qWaitFor([upgrade] { return upgrade->updatePrompt() != nullptr; }, 10000));
    // Takes ownership, so the prompt is deleted at the end of the row however the row ends.
    const std::unique_ptr<QPeltoUpdateWidget> prompt(upgrade->updatePrompt());
    QCOMPARE(keptPrompts, kept ? QList<QPeltoUpdateWidget *> {prompt.get()} : QList<QPeltoUpdateWidget *> {});
    QCOMPARE(upgrade->updatePromptHost(), host == QLatin1String("removed") || !keeper ? nullptr : keeper.get());

    // The shade goes up under the prompt, and the prompt takes down only the shade it was given.
    QCOMPARE(m_shade->isVisible(), mainOpen);
    // Shown by hand so that the row without a main window has a shade to leave alone: there it
    // must stay up, hence the negated expectation.
    m_shade->show();
    QTest::mouseClick(child<QPushButton>(prompt.get(), "nextTipButton"), Qt::LeftButton);
    QCOMPARE(m_shade->isVisible(), !mainOpen);
}

// The test class is defined in a .cpp, so moc's output has to be included after it.
PELTO_QTEST_MAIN(TestUpgradeDialogs)
#include "tst_upgradedialogs.moc"
