// One voice clip on the old preview window's audio tab: a tile that shows whether the clip plays.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class PreviewAudioItem;
}

class PreviewAudioItem : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewAudioItem(QWidget *parent = nullptr);
    ~PreviewAudioItem() override;

    void setVoice(const QString &voice);
    QString voice() const { return m_voice; }
    // The clip's name on the tile; the voice record has none, so the window numbers them.
    void setName(const QString &name);
    QString name() const;
    void setPlaying(bool playing);
    bool isPlaying() const;

private:
    std::unique_ptr<Ui::PreviewAudioItem> ui;
    QString m_voice;
};
