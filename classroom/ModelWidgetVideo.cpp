#include "classroom/ModelWidgetVideo.h"

#include "core/BuiltinSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

QString labelSheet(int pixels, const char *colour)
{
    return QStringLiteral("font: %1px \"MicrosoftSansSerif\";color:%2;").arg(pixels).arg(QLatin1String(colour));
}

} // namespace

ModelWidgetVideo::ModelWidgetVideo(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ModelWidgetVideo"));
    setWindowTitle(QStringLiteral("Form"));
    resize(252, 260);
    setMinimumSize(250, 260);
    setMaximumSize(252, 260);

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QVBoxLayout;
    inner->setObjectName(QStringLiteral("verticalLayout"));
    inner->setSpacing(0);
    outer->addLayout(inner);

    m_videoArea = new QWidget(this);
    m_videoArea->setObjectName(QStringLiteral("widget_video"));
    m_videoArea->setAttribute(Qt::WA_StyledBackground);
    m_videoArea->setMinimumSize(195, 216);
    m_videoArea->setMaximumHeight(216);
    m_videoArea->setStyleSheet(QStringLiteral("QWidget#widget_video\n{\nbackground-color: rgb(47, 50, 68);\n}"));
    auto *videoOuter = new QVBoxLayout(m_videoArea);
    videoOuter->setObjectName(QStringLiteral("verticalLayout_4"));
    videoOuter->setSpacing(0);
    videoOuter->setContentsMargins(0, 0, 0, 0);
    m_videoLayout = new QVBoxLayout;
    m_videoLayout->setObjectName(QStringLiteral("videoLayout"));
    videoOuter->addLayout(m_videoLayout);
    inner->addWidget(m_videoArea);

    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("widget_data"));
    m_strip->setAttribute(Qt::WA_StyledBackground);
    m_strip->setMinimumSize(250, 40);
    m_strip->setMaximumHeight(40);
    m_strip->setStyleSheet(QStringLiteral("\nQWidget#widget_data\n{\n\tbackground-color: #ffffff;\n}"));
    auto *stripOuter = new QHBoxLayout(m_strip);
    stripOuter->setObjectName(QStringLiteral("horizontalLayout_2"));
    stripOuter->setSpacing(0);
    stripOuter->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setContentsMargins(10, 0, 10, 0);
    stripOuter->addLayout(row);

    m_nickname = new QLabel(QStringLiteral("Leo"), m_strip);
    m_nickname->setObjectName(QStringLiteral("label_nickname"));
    m_nickname->setMinimumSize(53, 21);
    m_nickname->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_nickname->setStyleSheet(labelSheet(18, "#666666"));
    row->addWidget(m_nickname);
    row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_likePicture = new QLabel(m_strip);
    m_likePicture->setObjectName(QStringLiteral("label_likepicture"));
    m_likePicture->setFixedSize(20, 20);
    m_likePicture->setPixmap(QPixmap(QStringLiteral(":/image/class/praise.png")));
    row->addWidget(m_likePicture);
    m_likeNum = new QLabel(QStringLiteral("x0"), m_strip);
    m_likeNum->setObjectName(QStringLiteral("label_likenum"));
    m_likeNum->setMinimumSize(26, 18);
    m_likeNum->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_likeNum->setStyleSheet(labelSheet(16, "#666666"));
    row->addWidget(m_likeNum);
    inner->addWidget(m_strip);
}

void ModelWidgetVideo::addVideoItem(QWidget *item)
{
    if (item != nullptr)
        m_videoLayout->addWidget(item);
}

void ModelWidgetVideo::setNickname(const QString &name)
{
    m_nickname->setText(name);
}

void ModelWidgetVideo::setPraiseCount(int count)
{
    m_likeNum->setText(QStringLiteral("x%1").arg(count));
}

void ModelWidgetVideo::setSelected(bool flag)
{
    if (isStudentRole())
        return;
    m_selected = flag;
    const char *text = flag ? "#ffffff" : "#666666";
    m_strip->setStyleSheet(flag ? QStringLiteral("QWidget#widget_data{background-color:#f06450;}")
                                : QStringLiteral("QWidget#widget_data{background-color:#ffffff;}"));
    m_likePicture->setPixmap(
        QPixmap(flag ? QStringLiteral(":/image/class/praise_light.png") : QStringLiteral(":/image/class/praise.png")));
    m_nickname->setStyleSheet(labelSheet(18, text));
    m_likeNum->setStyleSheet(labelSheet(16, text));
}

void ModelWidgetVideo::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const bool flag = !m_selected;
    setSelected(flag);
    emit signal_isSelect(m_uid, flag);
}
