// A block of text placed with the text tool, scaled so its lines fill the stored rectangle.
#pragma once

#include "whiteboard/DrawLayer.h"

class TextUnit : public DrawLayer
{
public:
    TextUnit(const QColor &color, const QString &ownerId, const QString &fontFamily);
    ~TextUnit() override;

    void draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height) override;

    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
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
    QString m_text;
    int m_fontSize = 0;
    QString m_fontFamily;
    int m_fontStyle = 0;
    int m_fontWeight = 75;
};
