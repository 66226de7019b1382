// The student main window's settings panel: the course resource folder (open, clear) and the
// version page with the manual update check.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class QPeltoSettingWidget;
}

class QPeltoSettingWidget : public QWidget
{
    Q_OBJECT
public:
    // httpCacheClearer clears the web engine's HTTP cache with the folder; the program hands it in
    // where the web engine is linked.
    explicit QPeltoSettingWidget(QWidget *parent = nullptr, std::function<void()> httpCacheClearer = {});
    ~QPeltoSettingWidget() override;

public slots:
    void slot_fileMgrBtn();
    void slot_verInforBtn();
    void slot_close();
    void slot_openDir();
    void slot_clearDir();
    void slot_updateVersion();
    void slot_on_no_new_version();

private:
    // The file page's and the version page's widgets share one area; hidden both before a page is chosen.
    void showPageWidgets(bool files, bool version);
    // The file page or the version page, its button marked; the welcome text goes for good.
    void showPage(bool files);

    std::unique_ptr<Ui::QPeltoSettingWidget> ui;
    const std::function<void()> m_httpCacheClearer;
};

// Deletes every file and sub-folder inside the folder and keeps the folder; links are removed, never
// followed. False when something could not be deleted.
bool clearFolderContent(const QString &folder);

// Asks before the course resource folder is emptied (every downloaded lesson file goes, and a class
// downloads them again); true when the user agreed.
bool askToClearResourceFolder(QWidget *parent);
