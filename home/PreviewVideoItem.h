// One video clip on the old preview window's video tab: its cover, fetched from the server, under a frame that
// marks the clip opened last.
#pragma once

#include "net/OldPreviewMaterials.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class NetWorkDownloadReplyHolder;

namespace Ui {
class PreviewVideoItem;
}

class PreviewVideoItem : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewVideoItem(QWidget *parent = nullptr);
    ~PreviewVideoItem() override;

    // Stores both addresses and starts fetching the cover when there is one.
    void setVideoInfo(const OldPreviewVideo &video);
    QString videoUrl() const { return m_videoUrl; }
    QString coverUrl() const { return m_coverUrl; }
    void setCurrent(bool current);
    bool isCurrent() const;
    // Whether a fetched cover replaced the default picture.
    bool hasCover() const;
    NetWorkDownloadReplyHolder *coverDownload() const { return m_coverDownload; }

public slots:
    void slot_onStart_getVideoFilePath();
    void slot_onFinish_getVideoFilePath();
    void slot_onSuccess_getVideoFilePath(QString url, QString filePath);
    void slot_onFailure_getVideoFilePath(int errorCode);

private:
    std::unique_ptr<Ui::PreviewVideoItem> ui;
    QString m_videoUrl;
    QString m_coverUrl;
    QPointer<NetWorkDownloadReplyHolder> m_coverDownload;
};
