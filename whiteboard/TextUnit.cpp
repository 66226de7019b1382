#include "whiteboard/TextUnit.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <QtDebug>

TextUnit::TextUnit(const QColor &color, const QString &ownerId, const QString &fontFamily)
    : DrawLayer(color, ownerId)
    , m_fontFamily(fontFamily)
{ }

TextUnit::~TextUnit() = default;

void TextUnit::setRelativeFontSize(int pixelSize, int boardHeight)
{
    if (boardHeight == 0)
        return;
    m_fontSize = int(double(pixelSize) / boardHeight * 10000);
}

void TextUnit::draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height)
{
    const QPoint offset(offsetX, offsetY);
    const QRect area(toAbsolutePoint(m_rect.topLeft(), width, height) + offset,
        toAbsolutePoint(m_rect.bottomRight(), width, height) + offset);
    // Empty parts are kept: a blank line still takes its slot.
    const QStringList lines = m_text.split(QLatin1Char('\n'));
    const int baseSize = int(double(height) * m_fontSize / 10000);

    QFont font(m_fontFamily);
    font.setWeight(m_fontWeight);
    font.setStyle(QFont::Style(m_fontStyle));
    int size = 0;
    if (baseSize > 0) {
        font.setPointSize(baseSize);
        const QFontMetrics baseMetrics(font, target);
        const float lineSlots = float(baseMetrics.lineSpacing()) * float(lines.size());
        if (lineSlots > 0)
            size = int(float(baseSize) * float(area.height()) / lineSlots);
    }
    qInfo().noquote() << QStringLiteral("AbsoluteRect:([x]%1, [y]%2, [w]%3, [h]%4) fontSize:%5")
                             .arg(area.left())
                             .arg(area.top())
                             .arg(area.width())
                             .arg(area.height())
                             .arg(size);
    // A font of no size has nothing to show (and Qt rejects it).
    if (size <= 0)
        return;

    font.setPointSize(size);
    const QFontMetrics metrics(font, target);
    QPainter painter(target);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(m_color);
    painter.setFont(font);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPoint(area.left(), area.top() + metrics.ascent() + i * metrics.lineSpacing()), lines.at(i));
}
