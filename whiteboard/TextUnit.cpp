#include "whiteboard/TextUnit.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QtDebug>

#include <algorithm>

namespace {

// The size the target paints in: an image's pixels are its logical size times its pixel ratio.
QRect logicalRect(const QPaintDevice *target)
{
    const int type = target->devType();
    const qreal ratio = (type == QInternal::Image || type == QInternal::Pixmap) ? target->devicePixelRatioF() : 1.0;
    return QRect(0, 0, int(target->width() / ratio) + 1, int(target->height() / ratio) + 1);
}

// Cuts before a high surrogate whose low half would be left out.
int wholeCharacters(const QString &text, int start, int length)
{
    if (length > 0 && start + length < text.size() && text.at(start + length - 1).isHighSurrogate())
        --length;
    return length;
}

} // namespace

TextUnit::TextUnit(const QColor &color, const QString &ownerId, const QString &fontFamily)
    : DrawLayer(color, ownerId)
    , m_fontFamily(fontFamily)
{
    splitIntoParts();
}

TextUnit::~TextUnit() = default;

QString TextUnit::boundedText(const QString &text, bool *cut)
{
    int end = qMin(int(text.size()), kMaxChars);
    // The end of the last line kept.
    int from = 0;
    for (int line = 0; line < kMaxLines; ++line) {
        const int next = text.indexOf(QLatin1Char('\n'), from);
        if (next < 0 || next >= end) {
            from = -1;
            break;
        }
        from = next + 1;
    }
    if (from >= 0)
        end = qMin(end, from - 1);
    end = wholeCharacters(text, 0, end);
    if (cut)
        *cut = end < text.size();
    return end < text.size() ? text.left(end) : text;
}

void TextUnit::setText(const QString &text)
{
    m_text = boundedText(text);
    m_lineSlots = int(text.count(QLatin1Char('\n'))) + 1;
    splitIntoParts();
}

void TextUnit::splitIntoParts()
{
    m_parts.clear();
    m_lefts.clear();
    m_leftsSize = -1;
    int line = 0;
    int start = 0;
    while (start <= m_text.size()) {
        int end = m_text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = m_text.size();
        for (int at = start; at < end;) {
            const int length = wholeCharacters(m_text, at, qMin(kPartChars, end - at));
            m_parts.append(Part {line, at, qMax(1, length)});
            at += qMax(1, length);
        }
        ++line;
        start = end + 1;
    }
}

void TextUnit::setRelativeFontSize(int pixelSize, int boardHeight)
{
    if (boardHeight == 0)
        return;
    m_fontSize = int(double(pixelSize) / boardHeight * 10000);
}

QFont TextUnit::drawnFont(int size) const
{
    QFont font(m_fontFamily);
    font.setWeight(m_fontWeight);
    font.setStyle(QFont::Style(m_fontStyle));
    if (size > 0)
        font.setPointSize(size);
    return font;
}

TextUnit::Layout TextUnit::layoutFor(const QPaintDevice *target, int offsetX, int offsetY, int width, int height) const
{
    Layout layout;
    const QPoint offset(offsetX, offsetY);
    layout.area = QRect(toAbsolutePoint(m_rect.topLeft(), width, height) + offset,
        toAbsolutePoint(m_rect.bottomRight(), width, height) + offset);
    // A size from the wire beyond the board's height is taken as the board's height.
    const int baseSize = int(double(height) * qBound(0, m_fontSize, 10000) / 10000);
    if (baseSize <= 0)
        return layout;
    const QFontMetrics baseMetrics(drawnFont(baseSize), const_cast<QPaintDevice *>(target));
    const float lineSlots = float(baseMetrics.lineSpacing()) * float(m_lineSlots);
    if (lineSlots > 0) {
        // No line is drawn taller than the board: a rectangle of any height cannot ask for a larger font.
        const float size = float(baseSize) * float(layout.area.height()) / lineSlots;
        layout.size = int(qMin(size, float(qMax(1, height))));
    }
    return layout;
}

int TextUnit::paintParts() const
{
    return qMax(1, int(m_parts.size()));
}

void TextUnit::draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height)
{
    for (int part = 0; part < paintParts(); ++part)
        drawPart(target, offsetX, offsetY, width, height, part);
}

int TextUnit::partLeft(int part, const QFont &font, QPaintDevice *target, int lineLeft, int right)
{
    const int line = m_parts.at(part).line;
    if (part == 0 || m_parts.at(part - 1).line != line)
        return lineLeft;
    const int size = font.pointSize();
    const int dpi = target->logicalDpiX();
    if (m_leftsSize != size || m_leftsDpi != dpi) {
        m_lefts.fill(-1, m_parts.size());
        m_leftsSize = size;
        m_leftsDpi = dpi;
    }
    // From the nearest part of the line whose left is known (the line's first starts at 0), a part at a time;
    // each part's end is kept for the next one, and nothing is laid out past the right edge.
    int first = part;
    while (m_lefts.at(first) < 0 && first > 0 && m_parts.at(first - 1).line == line)
        --first;
    int left = qMax(0, m_lefts.at(first));
    if (first < part) {
        const QFontMetrics metrics(font, target);
        for (int i = first; i < part && lineLeft + left <= right; ++i) {
            left += metrics.horizontalAdvance(m_text.mid(m_parts.at(i).start, m_parts.at(i).length));
            m_lefts[i + 1] = left;
        }
    }
    return lineLeft + left;
}

void TextUnit::drawPart(QPaintDevice *target, int offsetX, int offsetY, int width, int height, int part)
{
    const Layout layout = layoutFor(target, offsetX, offsetY, width, height);
    if (part == 0) {
        qInfo().noquote() << QStringLiteral("AbsoluteRect:([x]%1, [y]%2, [w]%3, [h]%4) fontSize:%5")
                                 .arg(layout.area.left())
                                 .arg(layout.area.top())
                                 .arg(layout.area.width())
                                 .arg(layout.area.height())
                                 .arg(layout.size);
    }
    // A font of no size has nothing to show (and Qt rejects it).
    if (layout.size <= 0 || part < 0 || part >= m_parts.size())
        return;
    const Part &piece = m_parts.at(part);
    const QFont font = drawnFont(layout.size);
    const QFontMetrics metrics(font, target);
    const QRect visible = logicalRect(target);
    const int baseline = layout.area.top() + metrics.ascent() + piece.line * metrics.lineSpacing();
    // A line above or below what the target shows is not laid out at all.
    if (baseline + metrics.descent() < visible.top() || baseline - metrics.ascent() > visible.bottom())
        return;
    // Past the right edge: neither this part nor the rest of its line shows.
    const int left = partLeft(part, font, target, layout.area.left(), visible.right());
    if (left > visible.right())
        return;
    QPainter painter(target);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(m_color);
    painter.setFont(font);
    painter.drawText(QPoint(left, baseline), m_text.mid(piece.start, piece.length));
}
