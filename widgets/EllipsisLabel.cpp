/*
 * Keeps a shortened copy of the text for painting, worked out again on setText and on each resize,
 * while QLabel holds the full text.
 */
#include "widgets/EllipsisLabel.h"

#include <QPainter>
#include <QStyle>

EllipsisLabel::EllipsisLabel(QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
    // The label never asks for the width of its whole text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// QLabel::setText is not virtual: a call through a QLabel pointer skips this and leaves the elided
// copy as it was.
void EllipsisLabel::setText(const QString &text)
{
    QLabel::setText(text);
    elide(width());
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void EllipsisLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elide(width());
}

void EllipsisLabel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // The direction comes from the text, not the widget, so right-to-left text swaps left and
    // right alignment.
    const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const Qt::Alignment aligned = QStyle::visualAlignment(direction, alignment());
    painter.drawText(QRect(0, 0, width(), height()), int(aligned) | textFlags(), m_elidedText);
}

void EllipsisLabel::elide(int width)
{
    m_elidedText = fontMetrics().elidedText(text(), m_elideMode, width, textFlags());
}

int EllipsisLabel::textFlags() const
{
    // With a buddy, "&Name" is drawn with a mnemonic. Measuring and painting share these flags so
    // that the widths agree.
    return buddy() ? int(Qt::TextShowMnemonic) : 0;
}
