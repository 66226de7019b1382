// A downloaded row of the teacher's audio panel. Playing it mixes the file into the class audio; the
// row's own player stays muted and only drives the progress. Any later mixing start stops it.
#pragma once

#include "media/AudioMediaWithAgoraMixingControlUtil.h"
#include "net/MaterialRecords.h"

#include <QWidget>

#include <memory>

namespace Ui {
class ListItemTeacherAudio;
}
class QLabel;
class QListWidgetItem;
namespace platform {
class ISoundPlayer;
}
class QPushButton;
class QSlider;

class ListItemTeacherAudio : public QWidget
{
    Q_OBJECT
public:
    explicit ListItemTeacherAudio(QWidget *parent = nullptr);
    ~ListItemTeacherAudio() override;

    void bindData(QListWidgetItem *item, const VoiceMaterial &voice, const QString &filePath, int durationMs);
    void setClassId(const QString &classId) { m_classId = classId; }

    QListWidgetItem *item() const { return m_item; }
    QString audioFilePath() const { return m_audioFilePath; }
    AudioMediaWithAgoraMixingControlUtil *controlUtil() { return &m_controlUtil; }
    platform::ISoundPlayer *player() const { return m_player; }
    QPushButton *playButton() const;
    QLabel *nameLabel() const;
    QSlider *slider() const;
    QLabel *wholeTimeLabel() const;
    QWidget *rootWidget() const;

signals:
    // The file no longer matches its checksum and was deleted before it could be played.
    void signal_fileRejected(QListWidgetItem *item, VoiceMaterial voice);

public slots:
    void on_btnPlay_clicked();
    void slot_onPlay();
    void slot_onPause();
    void slot_onResume();
    void slot_onFinished();
    void slot_onStartAudioMixing();
    void slot_list_widget_closed();
    void slot_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);

private:
    void setAudioNameStatus();
    void writeEvent(int operation) const;

    std::unique_ptr<Ui::ListItemTeacherAudio> ui;
    AudioMediaWithAgoraMixingControlUtil m_controlUtil;
    platform::ISoundPlayer *m_player = nullptr;
    QListWidgetItem *m_item = nullptr;
    QString m_classId;
    QString m_audioFilePath;
    VoiceMaterial m_voice;
};
