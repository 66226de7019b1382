#include "media/TeacherAudioListWidget.h"

#include <QListWidget>
#include <QVBoxLayout>

TeacherAudioListWidget::TeacherAudioListWidget(QWidget *parent)
    : BaseMainWidget(parent)
{
    setObjectName(QStringLiteral("TeacherAudioListWidget"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listAudio"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    resize(300, 240);
}

void TeacherAudioListWidget::bindData(
    const QString &materialId, const QVector<VoiceMaterial> &voices, const DurationMap &durations)
{
    m_materialId = materialId;
    m_list->clear();
    if (voices.isEmpty()) {
        m_list->addItem(tr("no audio"));
        return;
    }
    for (const VoiceMaterial &voice : voices) {
        const int seconds = durations.value(voice.voice) / 1000;
        m_list->addItem(QStringLiteral("%1  %2:%3")
                            .arg(voice.name)
                            .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                            .arg(seconds % 60, 2, 10, QLatin1Char('0')));
    }
}
