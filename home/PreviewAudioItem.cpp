/*
 * A tile for one voice clip that keeps the voice string in a member but leaves the name and the
 * playing state in its labels, where the getters read them back.
 */
#include "home/PreviewAudioItem.h"

#include "ui_PreviewAudioItem.h"

#include "widgets/StyleSheetUtil.h"

PreviewAudioItem::PreviewAudioItem(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::PreviewAudioItem>())
{
    ui->setupUi(this);
}

PreviewAudioItem::~PreviewAudioItem() = default;

void PreviewAudioItem::setVoice(const QString &voice)
{
    m_voice = voice;
}

void PreviewAudioItem::setName(const QString &name)
{
    ui->labName->setText(name);
}

QString PreviewAudioItem::name() const
{
    return ui->labName->text();
}

void PreviewAudioItem::setPlaying(bool playing)
{
    // The style sheets pick the playing or the stopped picture by this property.
    StyleSheetUtil::setLook(ui->labPlayStatus, "playing", playing);
}

bool PreviewAudioItem::isPlaying() const
{
    // A property that was never set reads as false here.
    return ui->labPlayStatus->property("playing").toBool();
}
