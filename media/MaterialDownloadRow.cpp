/*
 * Writes the download event and sizes the progress fill for the material rows.
 */
#include "media/MaterialDownloadRow.h"

#include "core/EventRecord.h"

#include <QWidget>

namespace MaterialDownloadRow {

void writeEvent(int type, int state, const QString &fileUrl)
{
    EventRecord(214, QStringLiteral("resource_download"))
        .number(QStringLiteral("type"), type)
        .number(QStringLiteral("state"), state)
        .text(QStringLiteral("file_url"), fileUrl)
        .write();
}

void setFillWidth(QWidget *fill, int width)
{
    QRect geometry = fill->geometry();
    // QRect's right edge is inclusive: left 10 and width 100 give right 109, and width 0 gives an
    // empty rectangle.
    geometry.setRight(geometry.left() + width - 1);
    fill->setGeometry(geometry);
}

} // namespace MaterialDownloadRow
