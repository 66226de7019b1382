#include "widgets/QPeltoShadeLabel.h"

QPeltoShadeLabel::QPeltoShadeLabel(QWidget *parent)
    : QLabel(parent)
{
    // Qt's sheet parser takes the colour function only in lower case ("RGB(...)" paints nothing) and
    // wants "rgba" for an alpha, so the 30 % veil is spelt that way.
    setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 30%)"));
}

void QPeltoShadeLabel::paintEvent(QPaintEvent *event)
{
    // Qt fills the sheet's background before this runs; no frame and no text are drawn.
    Q_UNUSED(event)
}
