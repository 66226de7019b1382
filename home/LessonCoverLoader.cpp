/*
 * Downloads one cover at a time for a label and shows it when the file arrives. load() drops the
 * running download, starts the next, and its success leads to show(), which changes the label's
 * look, sets the picture and then emits the signal.
 */
#include "home/LessonCoverLoader.h"

#include "home/LessonCardFormat.h"
#include "net/Downloads.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "widgets/StyleSheetUtil.h"

#include <QDebug>
#include <QLabel>

LessonCoverLoader::LessonCoverLoader(QLabel *label, const Lines &lines, QObject *parent)
    : QObject(parent)
    , m_label(label)
    , m_lines(lines)
{ }

NetWorkDownloadReplyHolder *LessonCoverLoader::download() const
{
    return m_download.data();
}

void LessonCoverLoader::load(const QString &url)
{
    if (m_download) {
        // Disconnecting comes before the abort, so nothing the abort emits reaches this loader.
        m_download->disconnect(this);
        m_download->abort(true);
        m_download = nullptr;
    }
    // An empty address still cancels the former download, but the label keeps the picture it has.
    if (url.isEmpty()) {
        if (m_lines.missingLevel == QtCriticalMsg)
            qCritical("schedule page: course.materials.cover is null.");
        else
            qWarning("schedule page: course.materials.cover is null.");
        return;
    }
    m_download = downloadImage(this, url);
    connect(m_download, &NetWorkDownloadReplyHolder::signal_onSuccess, this, &LessonCoverLoader::show);
    connect(m_download, &NetWorkDownloadReplyHolder::signal_onFailure, this, [this](int errorCode) {
        qCritical().noquote() << QStringLiteral("%1: %2 errorCode:")
                                     .arg(QLatin1String(m_lines.prefix), QLatin1String(m_lines.failureName))
                              << errorCode;
    });
}

void LessonCoverLoader::show(const QString &url, const QString &filePath)
{
    qInfo().noquote() << QStringLiteral("%1: url: %2, filePath: %3").arg(QLatin1String(m_lines.prefix), url, filePath);
    // The look is set before the picture, so listeners of signal_shown find both in place.
    StyleSheetUtil::setLook(m_label, "coverShown", true);
    LessonCardFormat::showCoverPicture(m_label, filePath);
    emit signal_shown(filePath);
}
