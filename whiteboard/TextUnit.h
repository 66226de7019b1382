// A block of text placed with the text tool, scaled so its lines fill the stored rectangle.
#pragma once

#include "whiteboard/DrawLayer.h"

#include <QFont>
#include <QGlyphRun>
#include <QString>
#include <QVector>

class TextUnit : public DrawLayer
{
public:
    // What one text may hold: what a board's text box lets a member type, and where a received text is cut.
    // Laying out a line of a hundred thousand characters holds a window up for a large part of a second.
    static constexpr int kMaxChars = 2000;
    static constexpr int kMaxLines = 100;
    // The largest font size a text may ask for, in 1/10000 of the board height: a line a quarter of the board
    // high, far above what a text box makes on any page or window.
    static constexpr int kMaxFontSize = 2500;
    static constexpr int kMaxFontFamilyChars = 64;
    // The most characters painted in one part: a long line is painted a piece at a time.
    static constexpr int kPartChars = 200;

    TextUnit(const QColor &color, const QString &ownerId, const QString &fontFamily);
    ~TextUnit() override;

    // The text cut to kMaxLines lines and kMaxChars characters (never inside a character's surrogate pair);
    // cut, when given, tells whether anything was left out.
    static QString boundedText(const QString &text, bool *cut = nullptr);

    // Every part in order.
    void draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height) override;
    // A line of kPartChars characters or fewer is one part, a longer one a part for each kPartChars of it. A line
    // is shaped whole, as one drawText() of it would be, so joining and the order of mixed directions are kept;
    // its parts are then slices of its glyphs from left to right. A part outside the target paints nothing, and a
    // line above or below the target is not shaped at all.
    int paintParts() const override;
    void drawPart(QPaintDevice *target, int offsetX, int offsetY, int width, int height, int part) override;

    QString text() const { return m_text; }
    // Keeps at most what boundedText() keeps; the lines are still fitted into the rectangle as the whole
    // text's lines were, so a cut text keeps the size the sender saw.
    void setText(const QString &text);
    // The line slots the text is fitted into: the lines of the text as given.
    int lineSlots() const { return m_lineSlots; }
    // A text kept cut, read back: the slots it was fitted into before (at least the lines it keeps).
    void setLineSlots(int count);
    QString fontFamily() const { return m_fontFamily; }
    // In 1/10000 of the board height.
    int fontSize() const { return m_fontSize; }
    void setFontSize(int relativeSize) { m_fontSize = relativeSize; }
    void setRelativeFontSize(int pixelSize, int boardHeight);
    int fontStyle() const { return m_fontStyle; }
    void setFontStyle(int style) { m_fontStyle = style; }
    int fontWeight() const { return m_fontWeight; }
    void setFontWeight(int weight) { m_fontWeight = weight; }

private:
    struct Line
    {
        int start;
        int length;
        int parts; // none for an empty line
    };
    struct Part
    {
        int line;
        int slice; // which slice of the line's glyphs, counted from the left
    };
    struct Layout
    {
        QRect area;
        int size = 0; // the drawn point size; nothing is drawn at 0
    };
    // One line's glyphs as shaped in one font at one resolution, cut into its parts' slices.
    struct ShapedLine
    {
        int line = -1;
        QFont font;
        int dpiX = -1;
        int dpiY = -1;
        qreal ascent = 0;
        QVector<QVector<QGlyphRun>> slices;
        QVector<qreal> sliceLefts; // the leftmost glyph position of each slice
    };
    Layout layoutFor(const QPaintDevice *target, int offsetX, int offsetY, int width, int height) const;
    QFont drawnFont(int size) const;
    void splitIntoParts();
    // The line shaped in the font for the target: shaped now unless it already is.
    const ShapedLine &shapedLine(int line, const QFont &font, QPaintDevice *target);

    QString m_text;
    int m_lineSlots = 1;
    int m_fontSize = 0;
    QString m_fontFamily;
    int m_fontStyle = 0;
    int m_fontWeight = 75;
    QVector<Line> m_lines;
    QVector<Part> m_parts;
    // The line being painted; let go once its last part is painted, so a unit holds the glyphs of one line at
    // most, and only while that line is painted.
    ShapedLine m_shaped;
};
