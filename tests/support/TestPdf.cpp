/*
 * Draws small PDF files with QPdfWriter, one page for each given size, and cuts existing files
 * short to get damaged ones.
 */
#include "tests/support/TestPdf.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace pelto::test {

bool writeTestPdf(const QString &path, const QVector<QSizeF> &pagesInPoints)
{
    if (pagesInPoints.isEmpty())
        return false;
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one point, so the square below measures 20 by 20
    // points.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(pagesInPoints.first(), QPageSize::Point), QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int i = 0; i < pagesInPoints.size(); ++i) {
        if (i > 0) {
            // The layout has to be set before newPage(), as it takes effect on the page that
            // starts next.
            writer.setPageLayout(QPageLayout(QPageSize(pagesInPoints.at(i), QPageSize::Point), QPageLayout::Portrait,
                QMarginsF(0, 0, 0, 0), QPageLayout::Point));
            writer.newPage();
        }
        painter.fillRect(QRectF(0, 0, 20, 20), Qt::black);
    }
    return painter.end();
}

bool writeTruncatedCopy(const QString &source, const QString &path, double fraction)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = in.readAll();
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Rounds down: 0.5 of a 1001-byte file keeps 500 bytes.
    return out.write(data.left(int(data.size() * fraction))) >= 0;
}

} // namespace pelto::test
