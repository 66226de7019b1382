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
    explicit QPeltoSettingWidget(QWidget *parent = nullptr);
    ~QPeltoSettingWidget() override;

    // Clears the web engine's HTTP cache; the program sets it where the web engine is linked.
    static void setHttpCacheClearer(std::function<void()> clearer);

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
};

// Deletes every file and sub-folder inside the folder and keeps the folder; links are removed, never
// followed. False when something could not be deleted.
bool clearFolderContent(const QString &folder);
