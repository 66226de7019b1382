/*
 * Shows one video clip by its cover. setVideoInfo keeps the addresses and starts the download,
 * whose four steps come back to the slots here, and only success changes the picture. The
 * "current" and "cover" states live as properties on the widgets, where the style sheets and the
 * getters read them.
 */
#include "home/PreviewVideoItem.h"

#include "ui_PreviewVideoItem.h"

#include "core/LogMask.h"
#include "home/ReplySlots.h"
#include "net/Downloads.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "widgets/StyleSheetUtil.h"

#include <QDebug>
#include <QImage>
#include <QPixmap>

PreviewVideoItem::PreviewVideoItem(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::PreviewVideoItem>())
{
    ui->setupUi(this);
}

PreviewVideoItem::~PreviewVideoItem() = default;

void PreviewVideoItem::setVideoInfo(const OldPreviewVideo &video)
{
    m_videoUrl = video.video;
    m_coverUrl = video.pic;
    if (m_coverUrl.isEmpty())
        return;
    // Held by a QPointer, so coverDownload() turns null once the holder is deleted.
    m_coverDownload = downloadImage(this, m_coverUrl);
    connectReply(m_coverDownload, this, &PreviewVideoItem::slot_onStart_getVideoFilePath,
        &PreviewVideoItem::slot_onFinish_getVideoFilePath, &PreviewVideoItem::slot_onSuccess_getVideoFilePath,
        &PreviewVideoItem::slot_onFailure_getVideoFilePath);
}

void PreviewVideoItem::setCurrent(bool current)
{
    StyleSheetUtil::setLook(ui->frame, "current", current);
}

bool PreviewVideoItem::isCurrent() const
{
    return ui->frame->property("current").toBool();
}

bool PreviewVideoItem::hasCover() const
{
    return ui->labVideoCover->property("cover").toBool();
}

void PreviewVideoItem::slot_onStart_getVideoFilePath() { }

void PreviewVideoItem::slot_onFinish_getVideoFilePath() { }

void PreviewVideoItem::slot_onSuccess_getVideoFilePath(QString url, QString filePath)
{
    qInfo().noquote() << QStringLiteral("preview: slot_onSuccess_getVideoFilePath: url: ") + maskSecrets(url)
            + QStringLiteral(", filePath: ") + filePath;
    if (filePath.isEmpty())
        return;
    const QPixmap cover = QPixmap::fromImage(QImage(filePath));
    // A file that is no picture leaves the default cover.
    if (cover.isNull())
        return;
    // Set only once the picture has loaded, so hasCover() stays false after a failed download or
    // an unreadable file.
    StyleSheetUtil::setLook(ui->labVideoCover, "cover", true);
    // The picture is fitted whole: 400 x 200 in a 100 x 100 label becomes 100 x 50.
    ui->labVideoCover->setPixmap(
        cover.scaled(ui->labVideoCover->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void PreviewVideoItem::slot_onFailure_getVideoFilePath(int errorCode)
{
    qCritical().noquote() << QStringLiteral("preview: slot_onFailure_getVideoFilePath: errorCode: %1").arg(errorCode);
}
