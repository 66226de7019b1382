// One award presented over one student tile in award mode: a transparent layer over the award panel's
// scene holding the award picture, which flies from the middle of the panel to its place beside the
// tile (or is put there at once) and then gets the decorations of its kind.
#pragma once

#include "classroom/PraiseFlowers.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;

namespace Ui {
class PrizeModelAnimation;
}

class PrizeModelAnimation : public QWidget
{
    Q_OBJECT
public:
    struct Timings
    {
        int pathMs = 2500; // the whole flight, resting at its end for the second half
        int effectsDelayMs = 1500; // from the start of a flight to its decorations
        int staticEffectsDelayMs = 1; // from a placement without flight to its decorations
        int flowerFlightMs = 1000;
    };
    static constexpr int kPictureSize = 160;
    static constexpr int kFlowerTotal = 60;
    // How far a flight first rises above its start: the student's panel sits lower than the teacher's.
    static constexpr int kStudentRise = 150;
    static constexpr int kTeacherRise = 180;

    PrizeModelAnimation(int rise, QWidget *parent);
    ~PrizeModelAnimation() override;

    void setUid(const QString &uid) { m_uid = uid; }
    QString uid() const { return m_uid; }
    bool isIdle() const { return m_idle; }

    // Positions are in the layer's coordinates; kind is the award kind (1 crown, 2 medal, ...).
    void startAnimation(const QString &picture, int x0, int y0, int x1, int y1, int kind, bool animated);
    // Fixes the layer's size and moves the labels to the tile's new place after a resize.
    void updatePosition(const QSize &size, int x, int y);

    QLabel *pictureLabel() const { return m_picture; }
    QLabel *ropeLabel() const { return m_rope; }
    QLabel *starLabel(int index) const; // 0 A, 1 B, 2 C
    QList<QLabel *> flowers() const;

    static Timings timings();
    static void setTimings(const Timings &timings);
    // The effect picture of that name in the resources folder beside the program.
    static QString effectPicturePath(const QString &name);

public slots:
    void slot_showSpecialEffects();
    void slot_destroyAnimation();
    void slot_scatterFlowers();
    void slot_animationFinished();

private:
    QLabel *effectLabel(const QString &name, int x, int y);

    std::unique_ptr<Ui::PrizeModelAnimation> ui;
    QString m_uid;
    bool m_idle = true;
    QLabel *m_picture = nullptr;
    QLabel *m_rope = nullptr;
    QLabel *m_starA = nullptr;
    QLabel *m_starB = nullptr;
    QLabel *m_starC = nullptr;
    PraiseFlowers::Flights m_flowers;
    int m_rise = kTeacherRise;
    int m_kind = 0;
    int m_endX = 0;
    int m_endY = 0;
};
