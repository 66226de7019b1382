/*
 * Emits clicked() on the press itself, without waiting for the release.
 */
#include "widgets/QLabelEx.h"

QLabelEx::QLabelEx(QWidget *parent)
    : QLabel(parent)
{ }

void QLabelEx::mousePressEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    emit clicked();
}
