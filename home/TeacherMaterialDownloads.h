// The teacher schedule window's material downloads: the one-class and all-classes drivers with their
// popups, starting and stopping them, and what the teacher is told when a set completes.
#pragma once

#include "net/DownloadResourceMgr.h"
#include "net/TeacherRecords.h"

#include <QObject>
#include <QString>

class DownloadClassResourceUtil;
class QPushButton;
class QWidget;
class WidgetAllClassDownloadResource;
class WidgetDownloadResChange;
class WidgetSingleClassDownloadResource;

// GUI thread only; lives as long as the window, which is its parent.
class TeacherMaterialDownloads : public QObject
{
    Q_OBJECT
public:
    // The resource id of the all-classes set.
    static constexpr char kAllResourceId[] = "pelto";
    // The material files of a resource list, each (path, folder) then (voice, folder) when it has one.
    static void convertToDownloadFiles(const QVector<TeacherMediaItem> &resources, ResourceFileList &files);
    static bool isAllResourceDownloaded(const QVector<TeacherMediaItem> &resources);
    // What a completion tells the teacher: set when a download starts, cleared by the first completion.
    enum Kind : int
    {
        NoDownload = 0,
        OneClass = 1,
        AllClasses = 2
    };

    // The window's widgets the downloads show in.
    struct Widgets
    {
        QWidget *window = nullptr;
        QWidget *classBox = nullptr; // widget_6, holding the class's button
        QPushButton *classButton = nullptr; // btnClassDownload
        QPushButton *arrowButton = nullptr; // btnClassDownloadAll
        WidgetDownloadResChange *arrowBox = nullptr; // widget_arrow_bg
        QWidget *redDot = nullptr; // label_red
    };

    // Makes both drivers and both popups (hidden, placed in the window).
    explicit TeacherMaterialDownloads(const Widgets &widgets);

    // After a list build: the all-classes set; the red dot goes when every file is on disk.
    void refreshAll(const ResourceFileList &files);
    // After a class's details are shown.
    void refreshClass(const QString &courseId, const ResourceFileList &files);

    // "Download" under the class: a prompt while all classes download, a stop while it runs.
    void downloadClass(const QString &courseId);
    // The arrow: a stop while all classes download, a prompt while a class downloads.
    void downloadAll();
    // Stops whatever set runs.
    void stop();
    // The one-class popup's close button.
    void stopClass();
    // The all-classes popup's close button; the window reloads its list afterwards.
    void stopAll();
    // A set completed (both drivers report it): tells the teacher once per started download.
    void giveHint();

    bool isAllDownloading() const;
    int kind() const { return m_kind; }
    WidgetSingleClassDownloadResource *singlePopup() const { return m_singlePopup; }
    WidgetAllClassDownloadResource *allPopup() const { return m_allPopup; }
    DownloadClassResourceUtil *singleDownload() const { return m_singleDownload; }
    DownloadClassResourceUtil *allDownload() const { return m_allDownload; }

signals:
    // A class's or the all-classes set finished downloading.
    void signal_downloadResOk();

private:
    Widgets m_widgets;
    DownloadClassResourceUtil *m_singleDownload = nullptr;
    DownloadClassResourceUtil *m_allDownload = nullptr;
    WidgetSingleClassDownloadResource *m_singlePopup = nullptr;
    WidgetAllClassDownloadResource *m_allPopup = nullptr;
    int m_kind = NoDownload;
};
