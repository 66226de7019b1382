// The short full-window trophy show over the class window: a turning trophy and the praise sound, then
// the trophy (or one copy per target) flies onto the praised students' tiles and the show closes.
#pragma once

#include "classroom/PraiseFlowers.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class QLabel;

namespace QtAV {
class AVPlayer;
}

namespace Ui {
class PraiseEffectsWidget;
}

class PraiseEffectsWidget : public QWidget
{
    Q_OBJECT
public:
    struct Timings
    {
        int frameMs = 41; // one trophy frame
        int moveDelayMs = 1500; // from construction to the flight
        int flightMs = 500; // the flight onto the tile
        int flowerFlightMs = 900; // one flower of the scatter
    };
    static constexpr int kFrameCount = 72;
    static constexpr int kFlowerTotal = 200;

    // multiple: the trophy goes to the tiles of setVideoItems, else to the one of setVideoItem.
    // The praise sound plays on the caller's player, made once and reused, so a show never waits
    // for a player to be built; without one the show is silent.
    PraiseEffectsWidget(QWidget *parent, bool multiple, QtAV::AVPlayer *sound);
    ~PraiseEffectsWidget() override;

    void setVideoItem(QWidget *item);
    void setVideoItems(const QList<QWidget *> &items);

    int frameNumber() const { return m_frameNumber; }
    bool isFrameTimerActive() const { return m_frameTimer.isActive(); }
    QLabel *trophyLabel() const;
    QList<QLabel *> flowers() const;

    static Timings timings();
    // Tests shorten the show; a default-constructed Timings restores the real one.
    static void setTimings(const Timings &timings);
    static QString soundFilePath();

signals:
    void signal_close();

public slots:
    void slot_imageToFlash();
    void slot_moveTrophy();
    void slot_scatterFlowers();
    void slot_animationFinished();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void flyTo(QLabel *label, const QWidget *target);
    void playSound(QtAV::AVPlayer *sound);

    std::unique_ptr<Ui::PraiseEffectsWidget> ui;
    PraiseFlowers::Flights m_flowers;
    int m_frameNumber = 0;
    QPointer<QWidget> m_videoItem;
    QTimer m_frameTimer;
    QTimer m_moveTimer;
    bool m_multiple;
    QList<QPointer<QWidget>> m_videoItems;
    bool m_flightEnded = false;
};
