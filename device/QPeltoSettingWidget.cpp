/*
 * Shows a settings panel with two pages, one to open or empty the course resource folder and one
 * for the version and a manual update check. The page buttons go through showPage, which shows one
 * group of widgets and hides the other. For the update check the panel registers with UpgradeMgr
 * as the prompt widget, reacts to signal_on_no_new_version only while it is that widget, and signs
 * off when it is closed or destroyed. The two free functions hold the folder's clearing and its
 * question, which SettingWidget asks as well.
 */
#include "device/QPeltoSettingWidget.h"

#include "core/BuiltinSettings.h"
#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "ui_QPeltoSettingWidget.h"
#include "upgrade/InstallerDeployer.h"
#include "upgrade/UpgradeMgr.h"
#include "widgets/FolderOpener.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/StyleSheetHelper.h"
#include "widgets/StyleSheetUtil.h"
#include "widgets/TranslatedText.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QUrl>

#include <initializer_list>

bool clearFolderContent(const QString &folder)
{
    QDir dir(folder);
    // An empty path has to be caught on its own: QDir takes it for the current directory, which
    // exists and would be emptied.
    if (folder.isEmpty() || !dir.exists())
        return false;
    bool cleared = true;
    // Hidden and System bring in entries that a plain listing leaves out, among them links whose
    // target is gone.
    const QFileInfoList entries
        = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // isDir() looks through a link at its target, so a link to a folder has to be sorted out
        // by isSymLink() and removed like a file. The deletion stands left of && so that it still
        // runs after an earlier failure.
        if (entry.isDir() && !entry.isSymLink())
            cleared = deleteDirTree(entry.absoluteFilePath()) && cleared;
        else
            cleared = QFile::remove(entry.absoluteFilePath()) && cleared;
    }
    return cleared;
}

bool askToClearResourceFolder(QWidget *parent)
{
    QMap<QMessageBox::StandardButton, QString> buttonTexts;
    QString text;
    if (isStudentRole()) {
        text = QCoreApplication::translate(
            "QPeltoSettingWidget", "确定清理课程资源目录吗？已下载的课件、音频和视频都会被删除。");
        // Only a student's box gets its own button texts; otherwise the map stays empty.
        buttonTexts = {{QMessageBox::Yes, QCoreApplication::translate("QPeltoSettingWidget", "确定")},
            {QMessageBox::No, QCoreApplication::translate("QPeltoSettingWidget", "取消")}};
    } else {
        text = QCoreApplication::translate("QPeltoSettingWidget",
            "Clear the course resource folder? Every downloaded material, audio and video will be deleted.");
    }
    const auto answer = MessageBoxGate::warning(
        parent, translated("pelto"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, buttonTexts);
    // Whatever the box returns other than Yes leaves the folder alone.
    if (answer != QMessageBox::Yes) {
        qInfo("clear of the course resource folder not confirmed");
        return false;
    }
    return true;
}

QPeltoSettingWidget::QPeltoSettingWidget(QWidget *parent, std::function<void()> httpCacheClearer)
    : QWidget(parent)
    , ui(std::make_unique<Ui::QPeltoSettingWidget>())
    , m_httpCacheClearer(std::move(httpCacheClearer))
{
    ui->setupUi(this);
    setStyleSheet(StyleSheetHelper::readSheet(QStringLiteral(":/qss/upgrade.qss")));
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    showPageWidgets(false, false);

    connect(ui->fileMgrButton, &QPushButton::pressed, this, &QPeltoSettingWidget::slot_fileMgrBtn);
    connect(ui->verInforButton, &QPushButton::pressed, this, &QPeltoSettingWidget::slot_verInforBtn);
    connect(ui->closeBtn, &QPushButton::pressed, this, &QPeltoSettingWidget::slot_close);
    connect(ui->openDirButton, &QPushButton::pressed, this, &QPeltoSettingWidget::slot_openDir);
    connect(ui->clearDirButton, &QPushButton::pressed, this, &QPeltoSettingWidget::slot_clearDir);
    connect(ui->updateButton, &QPushButton::pressed, this, &QPeltoSettingWidget::slot_updateVersion);
    connect(UpgradeMgr::instance(), &UpgradeMgr::signal_on_no_new_version, this,
        &QPeltoSettingWidget::slot_on_no_new_version);
}

QPeltoSettingWidget::~QPeltoSettingWidget()
{
    // The manager may already be gone at shut-down.
    if (UpgradeMgr *upgrade = Singleton<UpgradeMgr>::existing())
        upgrade->removePromptWidget(this);
}

void QPeltoSettingWidget::showPageWidgets(bool files, bool version)
{
    const std::initializer_list<QWidget *> fileWidgets
        = {ui->filePathEdit, ui->filePathLabel, ui->openDirButton, ui->clearDirButton};
    const std::initializer_list<QWidget *> versionWidgets
        = {ui->verInforLabel, ui->rightLabel, ui->copyrightLabel, ui->updateButton};
    for (QWidget *widget : fileWidgets)
        widget->setVisible(files);
    for (QWidget *widget : versionWidgets)
        widget->setVisible(version);
}

void QPeltoSettingWidget::showPage(bool files)
{
    StyleSheetUtil::setLook(ui->fileMgrButton, "selected", files);
    StyleSheetUtil::setLook(ui->verInforButton, "selected", !files);
    ui->welcomeLabel->hide();
    showPageWidgets(files, !files);
}

void QPeltoSettingWidget::slot_fileMgrBtn()
{
    showPage(true);
    // Read afresh on each visit, so a path typed into the edit earlier is replaced.
    ui->filePathEdit->setText(downloadResourceDir());
}

void QPeltoSettingWidget::slot_verInforBtn()
{
    showPage(false);
    // A student's page is Chinese: the built-in translation's "版本:" there, the form's "Version:" elsewhere.
    ui->verInforLabel->setText((isStudentRole() ? QStringLiteral("版本:") : QStringLiteral("Version:")) + appVersion());
}

void QPeltoSettingWidget::slot_openDir()
{
    StyleSheetUtil::setLook(ui->openDirButton, "chosen", true);
    StyleSheetUtil::setLook(ui->clearDirButton, "chosen", false);
    const QString dirName = ui->filePathEdit->text();
    // The call is made only for its effect; the path opened stays the one in the edit.
    if (!QFileInfo(dirName).isDir())
        downloadResourceDir(); // creates the course resource folder
    if (!dirName.isEmpty())
        FolderOpener::open(dirName, this);
    qInfo("OpenFile dirName:%s", qUtf8Printable(dirName));
}

void QPeltoSettingWidget::slot_clearDir()
{
    StyleSheetUtil::setLook(ui->clearDirButton, "chosen", true);
    StyleSheetUtil::setLook(ui->openDirButton, "chosen", false);
    // Only the course resource folder is ever emptied, whatever the edit was changed to.
    const QString dirName = downloadResourceDir();
    if (!dirName.isEmpty()) {
        // A refusal leaves at once, without the icon update at the end.
        if (!askToClearResourceFolder(this))
            return;
        if (!clearFolderContent(dirName))
            qWarning("not everything in the folder could be deleted:%s", qUtf8Printable(dirName));
        // The clearer is empty by default, and calling an empty std::function throws.
        if (m_httpCacheClearer)
            m_httpCacheClearer();
        MessageBoxGate::about(this, translated("pelto"), translated("allclear"));
    }
    qInfo("OpenFile dirName:%s", qUtf8Printable(dirName));
    SignalQueueMgr::instance()->signalUpdateResDownloadIcon();
}

void QPeltoSettingWidget::slot_updateVersion()
{
    // Registered before the check starts, so that its answer finds this panel as the prompt
    // widget.
    UpgradeMgr::instance()->setPromptWidget(this);
    UpgradeMgr::instance()->goCheck(true);
}

void QPeltoSettingWidget::slot_on_no_new_version()
{
    qInfo("in slot_on_no_new_version");
    // The signal goes to each connected widget, SettingWidget among them; this check lets only the
    // one that asked show the message.
    if (UpgradeMgr::instance()->getPromptWidget() == this)
        MessageBoxGate::about(this, translated("pelto"), translated("alreadylatestversion"));
}

void QPeltoSettingWidget::slot_close()
{
    if (QWidget *shade = UpgradeMgr::instance()->homeWindow().currentShade())
        shade->hide();
    // Signed off on closing, so that a late answer does not open a message for a hidden panel.
    UpgradeMgr::instance()->removePromptWidget(this);
    hide();
}
