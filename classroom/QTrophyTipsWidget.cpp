/*
 * Builds a frameless bubble of 244 by 56 with one picture in it and turns a mouse press on it into
 * signal_toSendPressMsg.
 */
#include "classroom/QTrophyTipsWidget.h"

#include <QLabel>
#include <QMouseEvent>

QTrophyTipsWidget::QTrophyTipsWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QTrophyTipsWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(244, 56);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("label"));
    picture->setGeometry(10, 5, 221, 41);
    picture->setStyleSheet(QStringLiteral(
        "background-color: rgba(153, 153, 153, 0);\nborder-image: url(:/image/trophy/trophyTips0.png);"));
    // Presses on the picture reach the bubble itself.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The flag carries no window type, so a bubble with a parent stays a child widget inside it.
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

void QTrophyTipsWidget::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit signal_toSendPressMsg();
}
