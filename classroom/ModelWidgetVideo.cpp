/*
 * Shows a student's video with a name and praise strip, and keeps a selected flag that colours the
 * strip. A left click works out the opposite of the flag, passes it to setSelected for the new
 * look, then reports it with the tile's uid, so listeners hear of it after the restyle.
 */
#include "classroom/ModelWidgetVideo.h"

#include "ui_ModelWidgetVideo.h"

#include <QMouseEvent>

namespace {

QString labelSheet(int pixels, const char *colour)
{
    // For 18 and #ffffff this gives font: 18px "MicrosoftSansSerif";color:#ffffff; as the sheet.
    return QStringLiteral("font: %1px \"MicrosoftSansSerif\";color:%2;").arg(pixels).arg(QLatin1String(colour));
}

} // namespace

ModelWidgetVideo::ModelWidgetVideo(bool selectable, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ModelWidgetVideo>())
    , m_selectable(selectable)
{
    ui->setupUi(this);
    ui->widget_video->setAttribute(Qt::WA_StyledBackground);
    ui->widget_data->setAttribute(Qt::WA_StyledBackground);
}

ModelWidgetVideo::~ModelWidgetVideo() = default;

void ModelWidgetVideo::addVideoItem(QWidget *item)
{
    if (item != nullptr)
        ui->videoLayout->addWidget(item);
}

void ModelWidgetVideo::setNickname(const QString &name)
{
    ui->label_nickname->setText(name);
}

void ModelWidgetVideo::setPraiseCount(int count)
{
    ui->label_likenum->setText(QStringLiteral("x%1").arg(count));
}

void ModelWidgetVideo::setSelected(bool flag)
{
    // Leaves m_selected at its initial true and the strip's look untouched on a tile that can't be
    // selected.
    if (!m_selectable)
        return;
    m_selected = flag;
    // An unpolished widget keeps the style rules of its former sheet: the panel sets the look before the
    // tile is first shown.
    ui->widget_data->ensurePolished();
    const char *text = flag ? "#ffffff" : "#666666";
    ui->widget_data->setStyleSheet(flag ? QStringLiteral("QWidget#widget_data{background-color:#f06450;}")
                                        : QStringLiteral("QWidget#widget_data{background-color:#ffffff;}"));
    ui->label_likepicture->setPixmap(
        QPixmap(flag ? QStringLiteral(":/image/class/praise_light.png") : QStringLiteral(":/image/class/praise.png")));
    ui->label_nickname->setStyleSheet(labelSheet(18, text));
    ui->label_likenum->setStyleSheet(labelSheet(16, text));
}

void ModelWidgetVideo::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // m_selected starts true, so unless setSelected(false) came first, the first left click
    // reports false.
    const bool flag = !m_selected;
    setSelected(flag);
    emit signal_isSelect(m_uid, flag);
}
