/*
 * Checks for a newer client and installs it in one of two ways. goCheck sends the request and
 * wires the download and deployment signals; the answer lands in m_info, which later slots compare
 * their results with. The package way downloads a zip, deploys it, writes the launch configuration
 * and, if its dialog is still open, restarts. The installer way starts in upgrade(), checks the
 * downloaded file's MD5, starts it and exits. Dialogs and replies are held in QPointers, and a
 * null m_packageDialog tells the package slots to work without any user interface.
 */
#include "upgrade/UpgradeMgr.h"

#include "core/BuiltinSettings.h"
#include "core/LogMask.h"
#include "core/Paths.h"
#include "core/ProcessUtil.h"
#include "core/Translatelanguage.h"
#include "net/BaseEntity.h"
#include "net/Downloads.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpUtil.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "net/StudentApis.h"
#include "platform/os/InstallerStarter.h"
#include "session/Supervision.h"
#include "upgrade/InstallerDeployMgr.h"
#include "upgrade/InstallerDownloadMgr.h"
#include "upgrade/QPeltoUpdateWidget.h"
#include "upgrade/UpgradeProcessDialog.h"
#include "widgets/BaseMainWidget.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/promptMessageWidget.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QUrl>

#include <algorithm>

namespace {

const QString kTestOwner = QStringLiteral("testOwner");
const QString kPreviewProgram = QStringLiteral("peltoPreview.exe");

// An empty or relative address has no scheme and so counts as not https; callers need no separate
// test for it before refusing a download.
bool isHttps(const QString &url)
{
    return QUrl(url).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// The table's text with its %1, %2, %3 filled in one pass; a text without them (a missing key) is
// followed by the values instead.
QString fillText(const QString &pattern, const QString &a, const QString &b, const QString &c)
{
    if (pattern.contains(QLatin1String("%1")) && pattern.contains(QLatin1String("%2"))
        && pattern.contains(QLatin1String("%3")))
        return pattern.arg(a, b, c);
    return pattern + a + b + c;
}

// For tables with two places. Its result may be passed as a value to the three-value form, as
// onHasNewVersion does: since that fills in one pass, a "%1" inside an update log stays as it is.
QString fillText(const QString &pattern, const QString &a, const QString &b)
{
    if (pattern.contains(QLatin1String("%1")) && pattern.contains(QLatin1String("%2")))
        return pattern.arg(a, b);
    return pattern + a + b;
}

const char *truth(bool value)
{
    return value ? "true" : "false";
}

} // namespace

void UpgradeMgr::init()
{
    m_askedByUser = false;
    qInfo("UpgradeMgr::init");
}

UpgradeProcessDialog *UpgradeMgr::packageDialog() const
{
    return m_packageDialog.data();
}

QProgressDialog *UpgradeMgr::installerDialog() const
{
    return m_installerDialog.data();
}

QPeltoUpdateWidget *UpgradeMgr::updatePrompt() const
{
    return m_updatePrompt.data();
}

// Replaces the whole set at once: a member left empty in the new set falls back to its default,
// even if an earlier set had filled it.
void UpgradeMgr::setHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
}

void UpgradeMgr::setInstallRoot(std::optional<InstallRoot> root)
{
    m_root = std::move(root);
}

// Worked out anew on each call and returned by value, so a root given by setInstallRoot counts
// from the next call on.
InstallRoot UpgradeMgr::installRoot() const
{
    return m_root ? *m_root : InstallRoot::ofRunningProgram();
}

void UpgradeMgr::updateLaunchConfig(const QString &version, int launchMode)
{
    writeLaunchConfig(version, launchMode, installRoot());
}

QString UpgradeMgr::translate(const char *key) const
{
    return Translatelanguage::instance()->translate(QString::fromLatin1(key), 0);
}

bool UpgradeMgr::isGrayLaunch() const
{
    return versionModeOf(m_info) == kLaunchModeGray;
}

void UpgradeMgr::setPromptWidget(QWidget *widget)
{
    m_promptWidget = widget;
}

QWidget *UpgradeMgr::getPromptWidget() const
{
    return m_promptWidget.data();
}

// Only the current widget can take itself out. If another has been set since, that one stays and
// the call is merely logged, so windows may close in any order.
void UpgradeMgr::removePromptWidget(QWidget *widget)
{
    if (m_promptWidget == widget)
        m_promptWidget = nullptr;
    else
        qCritical("diffrent prompt widget");
}

void UpgradeMgr::setUpdatePromptHost(QWidget *host, std::function<void(QPeltoUpdateWidget *prompt)> keep)
{
    m_promptHost = host;
    m_keepPrompt = std::move(keep);
}

// Another host that is still alive keeps its place. When the pointer is already null, the callback
// is dropped as well, since it may hold on to things of the window that is gone.
void UpgradeMgr::removeUpdatePromptHost(QWidget *host)
{
    if (m_promptHost != host && m_promptHost)
        return;
    m_promptHost = nullptr;
    m_keepPrompt = nullptr;
}

QWidget *UpgradeMgr::updatePromptHost() const
{
    return m_promptHost.data();
}

void UpgradeMgr::handPromptToHost(QPeltoUpdateWidget *prompt)
{
    if (m_hooks.home.currentMainWindow() && m_promptHost && m_keepPrompt)
        m_keepPrompt(prompt);
}

// Starts a check and drops one still under way, so that a single reply is awaited. askedByUser is
// kept until the answer comes: with it set, a new version is always put to the user, whatever the
// server says about silent or automatic installation.
void UpgradeMgr::goCheck(bool askedByUser)
{
    qInfo("goCheck");
    m_askedByUser = askedByUser;
    if (m_checkReply) {
        m_checkReply->abort();
        m_checkReply = nullptr;
    }
    m_checkReply = StudentApis::instance()->checkUpgrade(this);
    connect(m_checkReply, &EntityNetworkReplyHolder::signal_onSuccess, this, &UpgradeMgr::slot_onSuccess_checkUpgrade);
    connect(m_checkReply, &EntityNetworkReplyHolder::signal_onFailure, this, &UpgradeMgr::slot_onFailure_checkUpgrade);

    // Once for the program run however often a check runs: each delivery must reach a slot once,
    // or one finished download would deploy, box and exit as often as there were checks.
    auto *download = InstallerDownloadMgr::instance();
    connect(download, &InstallerDownloadMgr::signal_newVersionDownloaded, this, &UpgradeMgr::slot_onDownLoadFinished2,
        Qt::UniqueConnection);
    connect(download, &InstallerDownloadMgr::signal_onDownloadFalied, this, &UpgradeMgr::slot_onDownloadFailure2,
        Qt::UniqueConnection);
    connect(download, &InstallerDownloadMgr::signal_onDownloadProcessPercent, this,
        &UpgradeMgr::slot_onDownloadProcess2, Qt::UniqueConnection);
    connect(InstallerDeployMgr::instance(), &InstallerDeployMgr::signal_taskFinish, this,
        &UpgradeMgr::slot_deployFinish, Qt::UniqueConnection);
}

void UpgradeMgr::slot_onFailure_checkUpgrade(const BaseEntity &baseEntity)
{
    m_checkReply = nullptr;
    qCritical("slot_onFailure_checkUpgrade error:%s", qUtf8Printable(baseEntity.toString()));
    onNoNewVersion();
}

void UpgradeMgr::onNoNewVersion()
{
    qInfo("onNoNewVersion");
    emit signal_on_no_new_version();
}

// Picks the way to install from the answer. With "silentMode2" and "autoInstall2" both "1" the
// package is installed without a dialog; with "autoInstall2" alone it is installed with one; with
// neither the user is asked. A user's own check, or a root that can't be written to, leads to the
// question in all these cases, because that way uses the full installer.
void UpgradeMgr::slot_onSuccess_checkUpgrade(const QString &response)
{
    m_checkReply = nullptr;
    // Returns without signal_on_no_new_version and leaves m_info as it was, so a listener hears
    // nothing about this check.
    if (isSupervision()) {
        qInfo("<Upgrade> supervision watcher: version answer ignored");
        return;
    }
    qInfo("slot_onSuccess_checkUpgrade, response:%s", qUtf8Printable(maskSecrets(response)));
    UpgradeInfoEntity info;
    if (parseUpgradeAnswer(response, info) == UpgradeAnswer::Unreadable) {
        qCritical("from json failed");
        onNoNewVersion();
        return;
    }
    // From here on this is the offer that downloads and deployments are measured against; a result
    // for the version of an earlier answer no longer matches and is not switched to. An answer
    // without "data" replaces the old offer with an empty one.
    m_info = info;
    const int mode = versionModeOf(m_info);
    if (mode == kLaunchModeGrayKeepBlackList) {
        onNoNewVersion();
        return;
    }

    bool hasNew = false;
    if (isValidVersionName(m_info.latestVersion)) {
        if (mode == kLaunchModeGray)
            hasNew = !isVersionDeployed(m_info.latestVersion, installRoot());
        else
            hasNew = isNewerVersion(m_info.latestVersion, appVersion());
    }
    // The server decides gray releases: an available version is needed, older or not.
    const bool needUpgrade = hasNew;
    qInfo("has new:%s, need upgrade:%s", truth(hasNew), truth(needUpgrade));
    if (!needUpgrade) {
        onNoNewVersion();
        return;
    }

    if (m_askedByUser || !isRootWritable()) {
        onHasNewVersion();
        return;
    }
    const bool silent = m_info.silentMode2 == QLatin1String("1");
    const bool automatic = m_info.autoInstall2 == QLatin1String("1");
    if (!automatic) {
        if (!silent)
            onHasNewVersion();
        // Silent without automatic: the server holds the version back for now.
        return;
    }
    if (silent) {
        qInfo("onSilentInstall");
        onSilentInstall();
    } else {
        qInfo("onAutoInstall");
        onAutoInstall();
    }
}

// Tests by really making a folder, since that shows what the file system allows this process to
// do. A program not run from an install root counts as not writable, which sends the upgrade to
// the question and the full installer.
bool UpgradeMgr::isRootWritable()
{
    const InstallRoot root = installRoot();
    if (!root.isValid()) {
        qInfo().noquote() << QStringLiteral("<Upgrade> not run from an install root, nothing is installed here:%1")
                                 .arg(root.programDir());
        return false;
    }
    QDir dir(root.path());
    const QString probe = dir.filePath(kTestOwner);
    // A leftover must go first, as mkdir fails on an existing name. The extra isSymLink test
    // catches a dangling link, for which exists() gives false. A plain file or a folder with
    // content can't be removed this way, and the root then counts as not writable.
    if (QFileInfo::exists(probe) || QFileInfo(probe).isSymLink()) {
        qInfo("testOwner exist");
        if (!dir.rmpath(kTestOwner)) {
            qCritical("rm testOwner error");
            return false;
        }
    }
    const bool created = dir.mkdir(kTestOwner) && QFileInfo(probe).isDir();
    if (created)
        dir.rmdir(kTestOwner);
    return created;
}

void UpgradeMgr::stopPackageDownload()
{
    auto *download = InstallerDownloadMgr::instance();
    if (download->isDownloading())
        download->stopDownload();
}

// Students get the prompt widget, whose buttons act later; other roles get a message box that
// blocks here and goes straight on to upgrade() on Yes. Either way a running package download is
// stopped at the end, since what is offered here is the full installer.
void UpgradeMgr::onHasNewVersion()
{
    qWarning("onHasNewVersion");
    const QString message = fillText(translate("versioncontent"),
        fillText(translate("versiontoupgrade"), m_info.latestVersion, QStringLiteral("\n")), QStringLiteral("\n"),
        m_info.updateLog);
    // deleteLater leaves the old prompt alive until the event loop runs again, so m_updatePrompt
    // must be pointed at the new one right away. The new prompt has no parent; the host, if there
    // is one, gets it before it is filled and shown.
    if (isStudentRole()) {
        // One prompt at a time: an earlier one that was only hidden goes.
        if (m_updatePrompt)
            m_updatePrompt->deleteLater();
        auto *prompt = new QPeltoUpdateWidget(m_hooks.home);
        m_updatePrompt = prompt;
        handPromptToHost(prompt);
        prompt->setUpgradeInfo(m_info);
        prompt->setVersion(m_info.latestVersion);
        prompt->setUpdateLog(m_info.updateLog);
        prompt->setWindowModality(Qt::ApplicationModal);
        if (m_hooks.home.currentMainWindow() && m_hooks.home.showShade)
            m_hooks.home.showShade();
        prompt->show();
    } else {
        const auto answer = MessageBoxGate::information(m_promptWidget, translate("newversionreminder"), message,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer == QMessageBox::Yes)
            upgrade(m_info);
    }
    stopPackageDownload();
}

// Neither branch waits for the work. A deployment reports to slot_deployFinish; a download reports
// to slot_onDownLoadFinished2, which then starts the deployment. Both rely on the connections made
// in goCheck.
bool UpgradeMgr::deployOrDownloadPackage()
{
    const QString path = localFilePathForUrl(m_info.zipUrl, installerDownloadDir());
    if (isPackageDownloaded(m_info.zipUrl)) {
        // A file under the package's name may be an older build of the same URL: only the current
        // MD5 makes it this version.
        const QString fileMd5 = getFileMd5(path);
        // An empty file MD5 and a malformed server MD5 both count as a mismatch. The file is then
        // removed before the download starts, so a stale build isn't picked up under the same name
        // again.
        if (isWellFormedMd5(m_info.zipMd5) && !fileMd5.isEmpty()
            && fileMd5.compare(m_info.zipMd5, Qt::CaseInsensitive) == 0) {
            qInfo("deploy ori file:%s, version:%s", qUtf8Printable(path), qUtf8Printable(m_info.latestVersion));
            if (m_hooks.deploy)
                m_hooks.deploy(m_info.latestVersion, path, isGrayLaunch());
            else
                InstallerDeployMgr::instance()->deploy(m_info.latestVersion, path, isGrayLaunch());
            return true;
        }
        qWarning("downloaded package md5 differs, downloading again:%s", qUtf8Printable(path));
        QFile::remove(path);
    }
    qInfo("download zip file:%s, version:%s", qUtf8Printable(maskSecrets(m_info.zipUrl)),
        qUtf8Printable(m_info.latestVersion));
    auto *download = InstallerDownloadMgr::instance();
    download->setTask(m_info.zipUrl, m_info.latestVersion, m_info.zipMd5);
    download->start();
    return false;
}

// Returns false only when it refuses to begin: no address, not https, or no install root. A user
// who declines the switch still gets true. The root is tested here as well because the retry in
// slot_onDownloadFailure2 comes in without passing isRootWritable again.
bool UpgradeMgr::onAutoInstall()
{
    if (m_info.zipUrl.isEmpty()) {
        qCritical("zip url empty");
        return false;
    }
    if (!isHttps(m_info.zipUrl)) {
        qCritical("zip url refused, not https");
        return false;
    }
    if (!installRoot().isValid()) {
        qInfo("<Upgrade> not run from an install root, no package is installed");
        return false;
    }
    stopPackageDownload();

    // Nothing to fetch, so only the switch is left. The launch configuration has to be written
    // before restartIntoNewVersion, which ends the program.
    if (isVersionDeployed(m_info.latestVersion, installRoot())) {
        const auto answer = MessageBoxGate::question(m_promptWidget, translate("upgrading"), translate("okToSwitch"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer != QMessageBox::Yes) {
            qInfo("cancel to try new version");
            return true;
        }
        qInfo("restart");
        updateLaunchConfig(m_info.latestVersion, versionModeOf(m_info));
        restartIntoNewVersion(nullptr);
        return true;
    }

    const bool alreadyDownloaded = deployOrDownloadPackage();
    if (m_packageDialog)
        qCritical("downloadProgressDlg is not null");
    auto *dialog = new UpgradeProcessDialog(m_promptWidget);
    m_packageDialog = dialog;
    dialog->setInfoText(
        fillText(translate("versioncontent"), m_info.latestVersion, QStringLiteral("\n"), m_info.updateLog));
    // CustomizeWindowHint with only the title hint gives a title bar without a close button. The
    // flags are set before show() because changing them hides a widget that is already visible.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    // A package that was already there sends no download progress, so the bar starts at 95, where
    // the deployment's share begins.
    if (alreadyDownloaded)
        dialog->setProgress(kDownloadShare);
    connect(dialog, &UpgradeProcessDialog::signal_cancel, this, &UpgradeMgr::slot_on_progressDlg_canceled2);
    return true;
}

// Works like onAutoInstall but opens no dialog and asks nothing. Without a package dialog,
// slot_deployFinish stops after writing the launch configuration, so the running session goes on
// and the new version comes with the next start.
void UpgradeMgr::onSilentInstall()
{
    if (m_info.zipUrl.isEmpty()) {
        qCritical("zip url empty");
        return;
    }
    if (!isHttps(m_info.zipUrl)) {
        qCritical("zip url refused, not https");
        return;
    }
    stopPackageDownload();
    if (isVersionDeployed(m_info.latestVersion, installRoot())) {
        // The launcher starts it next time.
        updateLaunchConfig(m_info.latestVersion, versionModeOf(m_info));
        return;
    }
    deployOrDownloadPackage();
}

// Squeezes the download's 0 to 100 into 0 to 95: 50 gives 47.5 and shows 47, 100 shows 95.
// Negative values show as 0 and values above 100 stay at 95, so the bar never fills before the
// deployment is done.
void UpgradeMgr::slot_onDownloadProcess2(int percent)
{
    if (!m_packageDialog)
        return;
    const int shown = int(double(std::max(percent, 0)) * kDownloadShare / 100.0);
    m_packageDialog->setProgress(std::min(shown, kDownloadShare));
}

void UpgradeMgr::slot_onDownLoadFinished2(const QString &version, const QString &path)
{
    qInfo("version downloaded:%s", qUtf8Printable(version));
    // A new check may have changed the offer while this package was downloading; a package of
    // another version is left undeployed.
    if (version != m_info.latestVersion || version.isEmpty())
        return;
    if (m_hooks.deploy)
        m_hooks.deploy(version, path, isGrayLaunch());
    else
        InstallerDeployMgr::instance()->deploy(version, path, isGrayLaunch());
}

// Without a dialog, in a silent install or after a cancel, a failure is only logged. Otherwise the
// pointer is cleared before the question, because a Yes runs onAutoInstall from the top and that
// opens a dialog of its own.
void UpgradeMgr::slot_onDownloadFailure2(int code)
{
    qCritical("download error:%d", code);
    if (!m_packageDialog)
        return;
    m_packageDialog->closeByCode();
    m_packageDialog = nullptr;
    const auto answer = MessageBoxGate::critical(m_promptWidget, translate("upgrading"),
        translate("downloadingfailedtoretry"), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
        qInfo("retry download");
        onAutoInstall();
    }
}

void UpgradeMgr::slot_deployFinish(const QString &version, bool success)
{
    qInfo("deploy finish, version:%s, status:%d", qUtf8Printable(version), int(success));
    bool switched = false;
    if (success && version == m_info.latestVersion) {
        updateLaunchConfig(version, versionModeOf(m_info));
        switched = true;
    } else if (success) {
        qCritical(
            "the versions %s and %s are not same!", qUtf8Printable(version), qUtf8Printable(m_info.latestVersion));
    } else {
        qCritical("deploy error");
    }
    if (!m_packageDialog)
        return;
    m_packageDialog->closeByCode();
    m_packageDialog = nullptr;
    // A version that was not switched to is no reason to restart.
    if (!switched)
        return;
    MessageBoxGate::about(m_promptWidget, translate("upgrading"), translate("downloadedtoinstall"));
    restartIntoNewVersion("restart after upgrade");
}

// The launch configuration must be written by now. The helper is stopped first, with up to 2000 ms
// to end, since after exitProgram there is no more chance to wait for it.
void UpgradeMgr::restartIntoNewVersion(const char *logLine)
{
    if (logLine)
        qInfo("%s", logLine);
    if (m_hooks.stopHelper)
        m_hooks.stopHelper(kHelperStopWaitMs);
    exitProgram(kExitUpgradeDeployed);
}

// QCoreApplication::exit only tells the event loop to return; the caller's code goes on running
// until then. Callers therefore make this their last step.
void UpgradeMgr::exitProgram(int code)
{
    if (m_hooks.exitProgram) {
        m_hooks.exitProgram(code);
        return;
    }
    BaseMainWidget::closeAllWindowsFromProgram();
    QCoreApplication::exit(code);
}

// Cancelling drops the dialog but not the work: download and deployment run on, and the slots
// treat them like a silent install from then on. WindowModal and the dialog's own closing are not
// handled here.
void UpgradeMgr::slot_on_progressDlg_canceled2()
{
    qInfo("slot_on_progressDlg_canceled");
    if (m_packageDialog)
        m_packageDialog = nullptr;
    else
        qInfo("cancelled by failure");
}

// The offer is stored first because slot_onSuccess_download checks the file against
// m_info.fileMd5, not against a value carried by the download. A retry passes m_info itself, which
// makes the assignment harmless.
void UpgradeMgr::upgrade(const UpgradeInfoEntity &info)
{
    qInfo("upgrade");
    m_info = info;
    if (!isHttps(info.downloadMainUrl)) {
        // Nothing that runs comes over plain http.
        qCritical("installer url refused, not https");
        MessageBoxGate::critical(
            m_promptWidget, translate("upgradingerror"), translate("downloadingfailedtoretry"), QMessageBox::Ok);
        return;
    }
    if (m_installerDownload)
        m_installerDownload->abort(true);
    auto *holder = downloadInstaller(this, info.downloadMainUrl);
    m_installerDownload = holder;
    connect(holder, &NetWorkDownloadReplyHolder::signal_onStart, this, &UpgradeMgr::slot_onStart_download);
    connect(holder, &NetWorkDownloadReplyHolder::signal_onFinish, this, &UpgradeMgr::slot_onFinish_download);
    connect(holder, &NetWorkDownloadReplyHolder::signal_onSuccess, this, &UpgradeMgr::slot_onSuccess_download);
    connect(holder, &NetWorkDownloadReplyHolder::signal_onFailure, this, &UpgradeMgr::slot_onFailure_download);
    connect(holder, &NetWorkDownloadReplyHolder::signal_downloadProgress, this,
        &UpgradeMgr::slot_downloadProgress_download);
}

// QProgressDialog sends canceled when it is closed, which would reach slot_on_progressDlg_canceled
// and abort the download. So the pointer is cleared and the connections are cut before close().
// WA_DeleteOnClose then frees the dialog.
void UpgradeMgr::closeInstallerDialog()
{
    QProgressDialog *dialog = m_installerDialog.data();
    m_installerDialog = nullptr;
    if (!dialog)
        return;
    // Closing in code is no cancel.
    disconnect(dialog, nullptr, this, nullptr);
    dialog->close();
}

void UpgradeMgr::slot_onStart_download()
{
    qInfo("slot_onStart_download");
    if (m_installerDialog || m_packageDialog) {
        qCritical("downloadProgressDlg is not null");
        closeInstallerDialog();
    }
    auto *dialog = new QProgressDialog(translate("downloading"), translate("cancel"), 0, 100, m_promptWidget,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setObjectName(QStringLiteral("installerProgressDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(translate("upgrading"));
    // Qt holds a progress dialog back for four seconds by default; one millisecond lets it appear
    // almost at once.
    dialog->setMinimumDuration(1);
    // A fresh dialog resets itself when it reaches the maximum; the download's end closes it instead.
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    m_installerDialog = dialog;
    connect(dialog, &QProgressDialog::canceled, this, &UpgradeMgr::slot_on_progressDlg_canceled);
}

// The fraction is cut off, so 99.9 shows as 99. For a modal dialog setValue also processes events,
// so a cancel can run inside this call and clear m_installerDialog; use nothing of the dialog
// after it.
void UpgradeMgr::slot_downloadProgress_download(double percent, qlonglong, qlonglong)
{
    if (m_installerDialog)
        m_installerDialog->setValue(std::clamp(int(percent), 0, 100));
}

// Closes the dialog and nothing more. Whether the file may run is decided in
// slot_onSuccess_download.
void UpgradeMgr::slot_onFinish_download()
{
    qInfo("slot_onFinish_download");
    closeInstallerDialog();
}

// The reply pointer is cleared before the question, so that a retry through upgrade() doesn't
// abort a download that has already failed.
void UpgradeMgr::slot_onFailure_download(int errorCode)
{
    qCritical("installer download error:%d", errorCode);
    m_installerDownload = nullptr;
    closeInstallerDialog();
    const auto answer = MessageBoxGate::critical(m_promptWidget, translate("upgrading"),
        translate("downloadingfailedtoretry"), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        upgrade(m_info);
}

void UpgradeMgr::slot_onSuccess_download(const QString &url, const QString &filePath)
{
    qInfo("slot_onSuccess_download");
    m_installerDownload = nullptr;
    const QString fileMd5 = getFileMd5(filePath);
    // Only the server's text is lowered and the comparison below respects case, so this relies on
    // getFileMd5 giving lower-case digits.
    const QString serverMd5 = m_info.fileMd5.toLower();
    // Only a file that came over https and matches the MD5 of the https answer runs.
    const bool verified = isHttps(url) && isWellFormedMd5(serverMd5) && !fileMd5.isEmpty() && fileMd5 == serverMd5;
    if (!verified) {
        qCritical("wrong file md5:%s, server md5:%s", qUtf8Printable(fileMd5), qUtf8Printable(serverMd5));
        MessageBoxGate::critical(
            m_promptWidget, translate("upgradingerror"), translate("filedamaged"), QMessageBox::Ok);
        return;
    }
    showPromptMessage(translate("downloadedtoinstall"), m_promptWidget, 2);
    updateLaunchConfig(m_info.latestVersion, versionModeOf(m_info));
    qWarning("start installer process filePath:%s", qUtf8Printable(filePath));
    // If the installer doesn't start, the program must stay open: the return comes before the
    // preview program is ended and before the exit.
    if (!platform::installerStarter().start(filePath)) {
        qCritical("start installer failed:%s", qUtf8Printable(filePath));
        MessageBoxGate::critical(
            m_promptWidget, translate("upgradingerror"), translate("upgradingerror"), QMessageBox::Ok);
        return;
    }
    qWarning("exit the program because of the upgrade");
    if (m_hooks.endPreviewProgram)
        m_hooks.endPreviewProgram();
    else
        ProcessUtil().killProcess(kPreviewProgram);
    // Leaves with 124, where a deployed package leaves with 125, so the two endings can be told
    // apart from outside.
    exitProgram(kExitInstallerStarted);
}

// With no dialog left there is nothing to cancel. Otherwise the dialog closes first and the
// download is aborted after it, unlike the package way, where a cancel lets the work run on.
void UpgradeMgr::slot_on_progressDlg_canceled()
{
    qInfo("slot_on_progressDlg_canceled");
    if (!m_installerDialog) {
        qInfo("cancelled by failure");
        return;
    }
    closeInstallerDialog();
    if (m_installerDownload) {
        m_installerDownload->abort(false);
        m_installerDownload = nullptr;
    }
}

// Stops the package download only if it has not come far enough. With "60", a download at 45
// percent stops and one at 60 goes on. An empty ratio counts as 100 and stops anything unfinished;
// text that is not a number becomes 0 and stops nothing.
void UpgradeMgr::stopDownloadBelowRatio()
{
    auto *download = InstallerDownloadMgr::instance();
    const int ratio = m_info.ignoreRatio.isEmpty() ? 100 : m_info.ignoreRatio.toInt();
    const int percent = download->downloadPercent();
    qInfo("have downloaded ratio: %d stop ratio: %d", percent, ratio);
    if (download->isDownloading() && percent < ratio) {
        qInfo("stop download");
        download->stopDownload();
    }
}

// Starts the package download again, not the full installer's. It needs a task given earlier by
// deployOrDownloadPackage and does nothing while a download is running.
void UpgradeMgr::resumeInstallerDownload()
{
    auto *download = InstallerDownloadMgr::instance();
    if (!download->isDownloading() && download->hasTask())
        download->start();
}
