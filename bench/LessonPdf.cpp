/*
 * Paints a PDF page by page with one QPainter, placing everything as fractions of the page size so
 * that any reasonable size gives the same layout. Drawing text needs the GUI application to exist
 * already. The result is false when painting cannot begin or end.
 */
#include "bench/LessonPdf.h"

#include <QFont>
#include <QLinearGradient>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

namespace bench {

bool writeLessonPdf(const QString &path, int pages, const QSizeF &size)
{
    QPdfWriter writer(path);
    // At 72 dots an inch one painter unit is one point, so the sizes below are in the units of
    // size.
    writer.setResolution(72);
    // Portrait takes the size unrotated: 1280 by 720 stays 1280 wide.
    writer.setPageLayout(QPageLayout(
        QPageSize(size, QPageSize::Point), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const double w = size.width();
    const double h = size.height();
    for (int page = 0; page < pages; ++page) {
        // The writer starts with a page open, so three pages need two newPage() calls.
        if (page > 0)
            writer.newPage();
        QLinearGradient sky(0, 0, 0, h);
        sky.setColorAt(0, QColor(230, 244, 255));
        sky.setColorAt(1, QColor(255, 250, 235));
        painter.fillRect(QRectF(0, 0, w, h), sky);
        QFont title(QStringLiteral("DejaVu Sans"));
        title.setPixelSize(int(h / 12));
        title.setBold(true);
        painter.setFont(title);
        painter.setPen(QColor(40, 60, 120));
        painter.drawText(QRectF(0, h * 0.04, w, h / 8), Qt::AlignHCenter,
            QStringLiteral("Unit %1: Fruit and colours").arg(page + 1));
        // The picture: a basket of fruit drawn from shapes.
        for (int i = 0; i < 12; ++i) {
            // Six columns and two rows. On a 1280 by 720 page, i = 7 is column 1, row 1: x = 128 +
            // 166.4 = 294.4, y = 180 + 144 = 324.
            const double x = w * 0.1 + (i % 6) * w * 0.13;
            const double y = h * 0.25 + (i / 6) * h * 0.2;
            painter.setPen(QPen(QColor(60, 40, 20), 2));
            // The remainder keeps the hue within 0 to 359: i = 11 on page 0 gives 407, so 47. The
            // page term makes pages differ.
            painter.setBrush(QColor::fromHsv((i * 37 + page * 11) % 360, 200, 230));
            painter.drawEllipse(QRectF(x, y, w * 0.1, h * 0.15));
            QPainterPath leaf;
            leaf.moveTo(x + w * 0.05, y);
            leaf.cubicTo(x + w * 0.07, y - h * 0.05, x + w * 0.1, y - h * 0.02, x + w * 0.05, y);
            painter.setBrush(QColor(60, 160, 60));
            painter.drawPath(leaf);
        }
        QFont body(QStringLiteral("DejaVu Sans"));
        body.setPixelSize(int(h / 24));
        painter.setFont(body);
        painter.setPen(Qt::black);
        const QString lines = QStringLiteral("This is a red apple. That is a yellow banana.\n"
                                             "How many oranges can you see? I can see three oranges.\n"
                                             "Point to the green pear and say its colour.");
        painter.drawText(QRectF(w * 0.08, h * 0.68, w * 0.84, h * 0.3), Qt::AlignLeft | Qt::TextWordWrap, lines);
    }
    return painter.end();
}

} // namespace bench
