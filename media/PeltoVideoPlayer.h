// A stand-alone window that plays one preview video by address, with a slider, the times, a play button
// and a maximise button. It reports its close with the address it was opened with.
#pragma once

#include "platform/media/AVPlayer.h"
#include "widgets/BaseMainWidget.h"

#include <QPixmap>

#include <memory>

namespace Ui {
class PeltoVideoPlayer;
}
class QLabel;
class QPushButton;
class QSlider;

namespace QtAV {
class VideoOutput;
}

class PeltoVideoPlayer : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit PeltoVideoPlayer(QWidget *parent = nullptr);
    ~PeltoVideoPlayer() override;

    void openUrl(const QString &url);

    QString videoUrl() const { return m_videoUrl; }
    bool isMaximizedFlag() const { return m_maximized; }
    int unit() const { return m_unit; }
    QtAV::AVPlayer *player() const { return m_player; }
    QSlider *slider() const;
    QLabel *currentTimeLabel() const;
    QLabel *endTimeLabel() const;
    QPushButton *playButton() const;
    QPushButton *maximumButton() const;

signals:
    void signal_Closed(QString videoUrl);

public slots:
    void seekBySlider(int value);
    void seekBySlider();
    void updateSlider(qlonglong value);
    void onStartPlay();
    void updateSliderUnit();
    void onStopPlay();
    void onPositionChange(qlonglong pos);
    void onStateChanged(QtAV::AVPlayer::State state);
    void on_btnPlayPreviewVideo_clicked();
    void on_btnClose_clicked();
    void on_btnMin_clicked();
    void on_btnShowMaximmum_clicked(bool checked);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void initPlayer();
    void setSliderRange(qint64 position);
    void showPlayImage(const QString &image);

    // Loaded once: it is drawn at every repaint.
    QPixmap m_background;
    QtAV::VideoOutput *m_videoOutput = nullptr;
    QtAV::AVPlayer *m_player = nullptr;
    int m_unit = 1000;
    QString m_videoUrl;
    bool m_maximized = false;

    std::unique_ptr<Ui::PeltoVideoPlayer> ui;
};
