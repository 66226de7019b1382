#include "whiteboard/TextInputBox.h"

#include "whiteboard/TextUnit.h"
#include "widgets/StyleSheetUtil.h"

#include "ui_TextInputBox.h"

#include <QDebug>
#include <QFontMetrics>
#include <QTextCursor>
#include <QTextDocument>

TextInputBox::TextInputBox(
    QWidget *board, const QColor &color, int fontPixelSize, const QString &fontFamily, int fontWeight)
    : WidgetDragMove(board)
    , ui(std::make_unique<Ui::TextInputBox>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->textEdit->setContextMenuPolicy(Qt::NoContextMenu);
    setTextStyle(fontPixelSize, fontFamily, color, fontWeight);
    // The sheet's font takes effect when the edit is polished; measure with it.
    ui->textEdit->ensurePolished();
    m_extraWidth = 8 * QFontMetrics(ui->textEdit->font()).averageCharWidth();
    ui->textEdit->setFocus();
    resize(m_marginX + m_extraWidth, m_marginY + 2 * lineSpacing());
    connect(ui->textEdit, &QTextEdit::textChanged, this, &TextInputBox::on_textEdit_textChanged);
    connect(ui->textEdit->document(), &QTextDocument::blockCountChanged, this, &TextInputBox::slot_blockCountChanged);
}

TextInputBox::~TextInputBox() = default;

void TextInputBox::setTextStyle(int fontPixelSize, const QString &fontFamily, const QColor &color, int fontWeight)
{
    // The weight is a font's (75 bold); a style sheet counts weights from 100 to 900 and reads one as the font's
    // eighth of it, so the sheet gets eight times the weight. Written as the font's own number it would make the
    // box's text, and the text the writer keeps from it, all but weightless: regular on the writer's board,
    // while every other board draws the same text bold.
    StyleSheetUtil().setProperties(ui->textEdit, QStringLiteral("QTextEdit"),
        QStringLiteral("font-size: %1px;font-family: %2;font-weight: %3;color: %4")
            .arg(fontPixelSize)
            .arg(fontFamily)
            .arg(qBound(0, fontWeight, 99) * 8)
            .arg(color.name()));
}

int TextInputBox::lineSpacing() const
{
    return QFontMetrics(ui->textEdit->font()).lineSpacing();
}

QString TextInputBox::plainText() const
{
    return ui->textEdit->toPlainText();
}

QString TextInputBox::fontFamily() const
{
    return ui->textEdit->font().family();
}

QFont::Style TextInputBox::fontStyle() const
{
    return ui->textEdit->font().style();
}

int TextInputBox::fontWeight() const
{
    return ui->textEdit->font().weight();
}

QRect TextInputBox::editRect() const
{
    const QRect rect(ui->textEdit->pos() + pos(), QSize(m_textWidth, lineSpacing() * m_lineCount));
    qInfo().noquote() << QStringLiteral("EditRect: (%1, %2, %3, %4) lineNum:%5")
                             .arg(rect.left())
                             .arg(rect.top())
                             .arg(rect.right())
                             .arg(rect.bottom())
                             .arg(m_lineCount);
    return rect;
}

int TextInputBox::lineHeightWithMargin() const
{
    return lineSpacing() + m_marginY;
}

void TextInputBox::on_textEdit_textChanged()
{
    const QString text = ui->textEdit->toPlainText();
    if (text == m_lastText)
        return;
    // The box holds what a text may hold on every member's board; typing or pasting more keeps the start.
    bool cut = false;
    const QString kept = TextUnit::boundedText(text, &cut);
    if (cut) {
        qInfo().noquote() << QStringLiteral("<WhiteBoard> a text holds at most %1 characters in %2 lines: %3 "
                                            "characters left out")
                                 .arg(TextUnit::kMaxChars)
                                 .arg(TextUnit::kMaxLines)
                                 .arg(text.size() - kept.size());
        // The change comes back once more with the kept text, which is then measured.
        ui->textEdit->setPlainText(kept);
        ui->textEdit->moveCursor(QTextCursor::End);
        return;
    }
    m_lastText = text;
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QFont font = ui->textEdit->font();
    int index = 0;
    if (!longestLineWidth(font, lines, &m_textWidth, &index))
        index = -1;
    const int width = index >= 0 ? QFontMetrics(font).horizontalAdvance(lines.at(index)) : 0;
    m_lineCount = qMax(1, int(lines.size()));
    resize(m_extraWidth + m_marginX + width, lineSpacing() * (m_lineCount + 1) + m_marginY);
}

void TextInputBox::slot_blockCountChanged(int newBlockCount)
{
    Q_UNUSED(newBlockCount)
}

void TextInputBox::mouseIn()
{
    setCursor(Qt::SizeAllCursor);
}

void TextInputBox::mouseOut()
{
    setCursor(Qt::IBeamCursor);
}
