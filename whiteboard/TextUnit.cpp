#include "whiteboard/TextUnit.h"

#include "core/TextCut.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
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
    end = wholeLength(text, 0, end);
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

void TextUnit::setLineSlots(int count)
{
    m_lineSlots = qMax(count, int(m_text.count(QLatin1Char('\n'))) + 1);
}

void TextUnit::splitIntoParts()
{
    m_lines.clear();
    m_parts.clear();
    m_shaped = ShapedLine();
    int start = 0;
    while (start <= m_text.size()) {
        int end = m_text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = m_text.size();
        const int length = end - start;
        const int parts = (length + kPartChars - 1) / kPartChars;
        for (int slice = 0; slice < parts; ++slice)
            m_parts.append(Part {int(m_lines.size()), slice});
        m_lines.append(Line {start, length, parts});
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

const TextUnit::ShapedLine &TextUnit::shapedLine(int line, const QFont &font, QPaintDevice *target)
{
    const int dpiX = target->logicalDpiX();
    const int dpiY = target->logicalDpiY();
    if (m_shaped.line == line && m_shaped.font == font && m_shaped.dpiX == dpiX && m_shaped.dpiY == dpiY)
        return m_shaped;
    m_shaped = ShapedLine();
    m_shaped.line = line;
    m_shaped.font = font;
    m_shaped.dpiX = dpiX;
    m_shaped.dpiY = dpiY;
    const Line &range = m_lines.at(line);
    // As a painter's drawText() lays out a line from a point: the paragraph's direction from its first letter of a
    // strong direction (a painter's default), the line starting at the point whichever way it runs.
    QTextLayout layout(m_text.mid(range.start, range.length), font, target);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(Qt::LayoutDirectionAuto);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine shaped = layout.createLine();
    if (shaped.isValid())
        shaped.setLineWidth(0);
    layout.endLayout();
    if (!shaped.isValid())
        return m_shaped;
    m_shaped.ascent = shaped.ascent();

    // Every glyph with its font, from left to right, then cut into as many slices as the line has parts.
    struct Glyph
    {
        int font;
        quint32 index;
        QPointF position;
    };
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QVector<Glyph> glyphs;
    for (int run = 0; run < runs.size(); ++run) {
        const QVector<quint32> indexes = runs.at(run).glyphIndexes();
        const QVector<QPointF> positions = runs.at(run).positions();
        for (int i = 0; i < indexes.size() && i < positions.size(); ++i)
            glyphs.append(Glyph {run, indexes.at(i), positions.at(i)});
    }
    std::stable_sort(
        glyphs.begin(), glyphs.end(), [](const Glyph &a, const Glyph &b) { return a.position.x() < b.position.x(); });
    const int slices = qMax(1, range.parts);
    m_shaped.slices.resize(slices);
    m_shaped.sliceLefts.fill(0, slices);
    for (int slice = 0; slice < slices; ++slice) {
        const int from = int(qint64(glyphs.size()) * slice / slices);
        const int to = int(qint64(glyphs.size()) * (slice + 1) / slices);
        if (from < to)
            m_shaped.sliceLefts[slice] = glyphs.at(from).position.x();
        // One run for each stretch of glyphs in one font.
        for (int i = from; i < to;) {
            const int font = glyphs.at(i).font;
            QVector<quint32> indexes;
            QVector<QPointF> positions;
            for (; i < to && glyphs.at(i).font == font; ++i) {
                indexes.append(glyphs.at(i).index);
                positions.append(glyphs.at(i).position);
            }
            QGlyphRun piece;
            piece.setRawFont(runs.at(font).rawFont());
            piece.setFlags(runs.at(font).flags());
            piece.setGlyphIndexes(indexes);
            piece.setPositions(positions);
            m_shaped.slices[slice].append(piece);
        }
    }
    return m_shaped;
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
    const Part piece = m_parts.at(part);
    const QFont font = drawnFont(layout.size);
    const QFontMetrics metrics(font, target);
    const QRect visible = logicalRect(target);
    const int baseline = layout.area.top() + metrics.ascent() + piece.line * metrics.lineSpacing();
    // A line above or below what the target shows is not laid out at all.
    if (baseline + metrics.descent() < visible.top() || baseline - metrics.ascent() > visible.bottom())
        return;
    const ShapedLine &line = shapedLine(piece.line, font, target);
    const bool lastOfLine = piece.slice == m_lines.at(piece.line).parts - 1;
    // Slices further right start further right: past the right edge (a glyph's ink may start up to about a
    // line's height left of it) neither this slice nor the rest of its line shows.
    if (piece.slice < line.slices.size()
        && layout.area.left() + line.sliceLefts.at(piece.slice) - metrics.height() <= visible.right()) {
        QPainter painter(target);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(m_color);
        painter.setFont(font);
        const QPointF origin(layout.area.left(), baseline - line.ascent);
        // Glyphs beyond the right edge are left out rather than clipped: at a large size each costs a path.
        const qreal last = visible.right() - layout.area.left() + metrics.height();
        for (const QGlyphRun &run : line.slices.at(piece.slice)) {
            const QVector<QPointF> positions = run.positions();
            const auto end = std::upper_bound(positions.cbegin(), positions.cend(), last,
                [](qreal x, const QPointF &position) { return x < position.x(); });
            const int shown = int(end - positions.cbegin());
            if (shown == positions.size()) {
                painter.drawGlyphRun(origin, run);
            } else if (shown > 0) {
                QGlyphRun left = run;
                left.setGlyphIndexes(run.glyphIndexes().mid(0, shown));
                left.setPositions(positions.mid(0, shown));
                painter.drawGlyphRun(origin, left);
            }
        }
    }
    if (lastOfLine)
        m_shaped = ShapedLine();
}
