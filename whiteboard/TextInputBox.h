// The text box the text tool opens on a board: a draggable, transparent box around a multi-line
// edit that grows with its text; the board reads it back and closes it.
#pragma once

#include "widgets/WidgetDragMove.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <memory>

namespace Ui {
class TextInputBox;
}

class TextInputBox : public WidgetDragMove
{
    Q_OBJECT
public:
    // fontFamily empty: the default font.
    TextInputBox(QWidget *board, const QColor &color, int fontPixelSize, const QString &fontFamily, int fontWeight);
    ~TextInputBox() override;

    QString plainText() const;
    QString fontFamily() const;
    QFont::Style fontStyle() const;
    int fontWeight() const;
    // Where the text lies, in the board's coordinates.
    QRect editRect() const;
    // One line of text plus the room around it: where the board places the next box.
    int lineHeightWithMargin() const;

    int lineCount() const { return m_lineCount; }
    int textWidth() const { return m_textWidth; }

public slots:
    void on_textEdit_textChanged();
    void slot_blockCountChanged(int newBlockCount);
    void mouseIn() override;
    void mouseOut() override;

private:
    void setTextStyle(int fontPixelSize, const QString &fontFamily, const QColor &color, int fontWeight);
    int lineSpacing() const;

    std::unique_ptr<Ui::TextInputBox> ui;
    int m_marginX = 22;
    int m_marginY = 22;
    int m_lineCount = 0;
    int m_textWidth = 0;
    int m_extraWidth = 0;
    QString m_lastText;
};
