/*
 * Emits Clicked on the press itself, without waiting for the release.
 */
#include "widgets/QFrameEx.h"

QFrameEx::QFrameEx(QWidget *parent)
    : QFrame(parent)
{ }

void QFrameEx::mousePressEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    emit Clicked();
}
