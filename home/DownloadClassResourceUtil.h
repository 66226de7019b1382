// Ties one resource set to the download widgets of the teacher schedule window and keeps them in step.
#pragma once

#include "net/DownloadResourceMgr.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QPushButton;
class QWidget;
class WidgetAllClassDownloadResource;
class WidgetDownloadResChange;
class WidgetSingleClassDownloadResource;

// GUI thread only. What the widgets show is derived each time from the disk and from whether the
// queue's current set is this control's own.
class DownloadClassResourceUtil : public QObject
{
    Q_OBJECT
public:
    explicit DownloadClassResourceUtil(QObject *parent);

    void init(QWidget *buttonPanel, QPushButton *actionButton, bool allClassesMode);
    void setPercentLabel(WidgetSingleClassDownloadResource *singleProgress) { m_singleProgress = singleProgress; }
    void setProgressWidget(WidgetAllClassDownloadResource *allProgress) { m_allProgress = allProgress; }
    void setDownloadButton(WidgetDownloadResChange *activityBar) { m_activityBar = activityBar; }
    void setStatusLabel(QWidget *statusLabel) { m_statusLabel = statusLabel; }

    // True while the queue's current set is this driver's own (never before it has one).
    bool isDownloading() const;
    // The arrow button's look when no all-classes download runs.
    static void showArrowIdle(QPushButton *arrowButton);
    void refreshDownloadStatus(const QString &resourceId, const ResourceFileList &files);
    void start();
    void setDownloadLabelPercent(double percent);

signals:
    // A set of this control finished downloading.
    void signal_downloadResOk();

private:
    void onDownloadProgress(const QString &resourceId, double percent);
    void slot_classdownload_onSuccess(const QString &resourceId);
    void slot_classdownload_onFailure(const QString &resourceId, int errorCode);
    void slot_abort(const QString &resourceId);
    void slot_timer_on_success();
    void logMismatch(const QString &resourceId) const;

    QString m_resourceId;
    ResourceFileList m_files;
    QPointer<QWidget> m_buttonPanel;
    QPointer<QPushButton> m_actionButton;
    QPointer<WidgetSingleClassDownloadResource> m_singleProgress;
    QPointer<WidgetAllClassDownloadResource> m_allProgress;
    QPointer<WidgetDownloadResChange> m_activityBar;
    QPointer<QWidget> m_statusLabel;
    bool m_allClassesMode = false;
};
