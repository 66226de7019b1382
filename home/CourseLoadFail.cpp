#include "home/CourseLoadFail.h"

#include <QEvent>
#include <QLabel>

CourseLoadFail::CourseLoadFail(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CourseLoadFail"));
    setWindowTitle(QStringLiteral("Form"));
    setFixedSize(940, 646);
    setStyleSheet(QStringLiteral("background-color:rgb(211,228,229);"));
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("widget"));
    panel->setGeometry(0, 0, 941, 651);
    auto *picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("label"));
    picture->setGeometry(265, 144, 410, 301);
    picture->setFixedSize(410, 301);
    picture->setStyleSheet(QStringLiteral("QWidget{\nborder-image:url(:image/class/icon_schedule_load_fail.png);\n}"));
    auto *text = new QLabel(tr("加载失败,点击屏幕重新加载"), panel);
    text->setObjectName(QStringLiteral("label_2"));
    text->setGeometry(320, 450, 284, 56);
    text->setFixedSize(284, 56);
    QFont font(QStringLiteral("微软雅黑"));
    font.setWeight(QFont::Bold);
    font.setItalic(false);
    text->setFont(font);
    text->setAutoFillBackground(false);
    text->setStyleSheet(QStringLiteral("font:22px;color:#6D6D6D;font:Bold;"));
    text->setAlignment(Qt::AlignCenter);
    // A click anywhere on the page, its labels included, asks for a reload.
    installEventFilter(this);
    panel->installEventFilter(this);
    picture->installEventFilter(this);
    text->installEventFilter(this);
}

bool CourseLoadFail::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        emit signal_updateSchedule();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
