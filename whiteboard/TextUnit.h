// A block of text placed with the text tool, scaled so its lines fill the stored rectangle.
#pragma once

#include "whiteboard/DrawLayer.h"

#include <QString>
#include <QVector>

class QFont;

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
    // One part is one line, or kPartChars characters of a long one; a part outside the target lays out nothing.
    int paintParts() const override;
    void drawPart(QPaintDevice *target, int offsetX, int offsetY, int width, int height, int part) override;

    QString text() const { return m_text; }
    // Keeps at most what boundedText() keeps; the lines are still fitted into the rectangle as the whole
    // text's lines were, so a cut text keeps the size the sender saw.
    void setText(const QString &text);
    // The line slots the text is fitted into: the lines of the text as given.
    int lineSlots() const { return m_lineSlots; }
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
    struct Part
    {
        int line;
        int start;
        int length;
    };
    struct Layout
    {
        QRect area;
        int size = 0; // the drawn point size; nothing is drawn at 0
    };
    Layout layoutFor(const QPaintDevice *target, int offsetX, int offsetY, int width, int height) const;
    QFont drawnFont(int size) const;
    void splitIntoParts();
    // Where a part starts along its line, at the drawn size; past right, only that it lies beyond it.
    int partLeft(int part, const QFont &font, QPaintDevice *target, int lineLeft, int right);

    QString m_text;
    int m_lineSlots = 1;
    int m_fontSize = 0;
    QString m_fontFamily;
    int m_fontStyle = 0;
    int m_fontWeight = 75;
    QVector<Part> m_parts;
    // The left of each part found while painting at m_leftsSize; later parts of a line start where the
    // earlier ones ended, so a line is laid out once, a part at a time.
    QVector<int> m_lefts;
    int m_leftsSize = -1;
    int m_leftsDpi = -1;
};
