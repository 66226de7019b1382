// Asks the server for a newer client, decides how to install it and carries the decision out: a
// version package deployed and switched to through the launcher, or a verified full installer.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"
#include "upgrade/HomeWindowAccess.h"
#include "upgrade/InstallRoot.h"
#include "upgrade/UpgradeInfoEntity.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class BaseEntity;
class EntityNetworkReplyHolder;
class NetWorkDownloadReplyHolder;
class QProgressDialog;
class QPeltoUpdateWidget;
class QWidget;
class UpgradeProcessDialog;

class UpgradeMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(UpgradeMgr)
public:
    // What the manager does to the world outside it; the composition root and tests replace them.
    struct Hooks
    {
        // Queues a deployment; InstallerDeployMgr unless set.
        std::function<void(const QString &version, const QString &packagePath, bool isGray)> deploy;
        // Ends the helper daemon, waiting up to the given time; nothing unless set.
        std::function<void(int ms)> stopHelper;
        // Closes every window and leaves the event loop with the code unless set.
        std::function<void(int code)> exitProgram;
        // Ends the H5 preview program by name unless set.
        std::function<void()> endPreviewProgram;
        // The student main window the update prompt and the settings panel lean on; none unless set.
        HomeWindowAccess home;
    };

    static constexpr int kExitInstallerStarted = 124;
    static constexpr int kExitUpgradeDeployed = 125;
    static constexpr int kHelperStopWaitMs = 2000;
    // The last five percent of the package dialog stand for the deployment.
    static constexpr int kDownloadShare = 95;

    void init() override;

    // The only writer of the launch configuration: target and blackList by launch mode
    // (InstallRoot.h); writes nothing unless the program runs from an install root.
    void updateLaunchConfig(const QString &version, int launchMode);

    void setPromptWidget(QWidget *widget);
    QWidget *getPromptWidget() const;
    void removePromptWidget(QWidget *widget);

    // The window that keeps and connects each new update prompt while it lives; keep is called with
    // the prompt only while a main window is open.
    void setUpdatePromptHost(QWidget *host, std::function<void(QPeltoUpdateWidget *prompt)> keep);
    // Forgets the host if it is this one or already gone, so a prompt never goes to a window that is gone.
    void removeUpdatePromptHost(QWidget *host);
    QWidget *updatePromptHost() const;
    // Gives the prompt to the host while a main window is open and the host lives.
    void handPromptToHost(QPeltoUpdateWidget *prompt);

    void goCheck(bool askedByUser);
    // Starts the full-installer path with the given offer.
    void upgrade(const UpgradeInfoEntity &info);
    void stopDownloadBelowRatio();
    void resumeInstallerDownload();

    const UpgradeInfoEntity &upgradeInfo() const { return m_info; }
    UpgradeProcessDialog *packageDialog() const;
    QProgressDialog *installerDialog() const;
    QPeltoUpdateWidget *updatePrompt() const;

    void setHooks(Hooks hooks);
    const HomeWindowAccess &homeWindow() const { return m_hooks.home; }
    // The install root of the running program unless a test gives another; nullopt restores it.
    void setInstallRoot(std::optional<InstallRoot> root);
    InstallRoot installRoot() const;

signals:
    void signal_on_no_new_version();

public slots:
    void slot_onSuccess_checkUpgrade(const QString &response);
    void slot_onFailure_checkUpgrade(const BaseEntity &baseEntity);
    void slot_onDownLoadFinished2(const QString &version, const QString &path);
    void slot_onDownloadFailure2(int code);
    void slot_onDownloadProcess2(int percent);
    void slot_deployFinish(const QString &version, bool success);
    void slot_on_progressDlg_canceled2();

    void slot_onStart_download();
    void slot_onFinish_download();
    void slot_onSuccess_download(const QString &url, const QString &filePath);
    void slot_onFailure_download(int errorCode);
    void slot_downloadProgress_download(double percent, qlonglong bytesReceived, qlonglong bytesTotal);
    void slot_on_progressDlg_canceled();

private:
    UpgradeMgr() = default;

    void onNoNewVersion();
    void onHasNewVersion();
    bool onAutoInstall();
    void onSilentInstall();
    // Whether a folder "testOwner" can be made in the install root; leaves none behind.
    bool isRootWritable();
    // Deploys a verified package already downloaded, else hands the download its task; true when the
    // package was already there.
    bool deployOrDownloadPackage();
    void stopPackageDownload();
    void restartIntoNewVersion(const char *logLine);
    void exitProgram(int code);
    void closeInstallerDialog();
    bool isGrayLaunch() const;
    QString translate(const char *key) const;

    QPointer<EntityNetworkReplyHolder> m_checkReply;
    QPointer<NetWorkDownloadReplyHolder> m_installerDownload;
    QPointer<QProgressDialog> m_installerDialog;
    QPointer<UpgradeProcessDialog> m_packageDialog;
    UpgradeInfoEntity m_info;
    QPointer<QWidget> m_promptWidget;
    bool m_askedByUser = false;
    QPointer<QPeltoUpdateWidget> m_updatePrompt;
    QPointer<QWidget> m_promptHost;
    std::function<void(QPeltoUpdateWidget *prompt)> m_keepPrompt;
    Hooks m_hooks;
    std::optional<InstallRoot> m_root;
};
