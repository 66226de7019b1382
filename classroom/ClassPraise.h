// The class window's praise: one praise from a tile, several from the awards list, the counts on the
// roster and the tiles, and the praise or trophy animation (one at a time; counts always advance).
// Also the window's small slots for the awards list's close and the screen cut.
#pragma once

#include "session/UserList.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class ClassWidget;
class PraiseEffectsWidget;
class WidgetAwardsList;

namespace QtAV {
class AVPlayer;
}

// Owned by the class window; reaches it through its public parts and the class state.
class ClassPraise
{
public:
    explicit ClassPraise(ClassWidget &window);
    ~ClassPraise();

    void clickePraise(const Utility::UserInfo &user);
    void sendPraise(const QList<QString> &uids);
    // Count plus one on the roster and the tile, then the single praise animation when none runs.
    void setAndShowPraiseNum(const Utility::UserInfo &member);
    void showTrophyCartoon(const QList<QString> &uids);
    void awardsClosed();
    // The teacher's trophy list, hidden, its close and its sending wired to this part; the window keeps it.
    WidgetAwardsList *createAwardsList();
    void clickCutImage();
    void clickCutImageFinish();

    bool isAnimating() const { return !m_animation.isNull(); }
    PraiseEffectsWidget *animation() const;

private:
    void sendEncourage(const Utility::UserInfo &member, const QString &teacherUid);
    // The praised tile shows the new count; nothing without a roster.
    void countPraise(const QString &uid);
    // Shows the animation; its signal_close ends it. No nested loop: a close of the window meanwhile is safe.
    void play(PraiseEffectsWidget *animation);
    // The praise sound's player, made at the first show and reused by every later one.
    QtAV::AVPlayer *soundPlayer();

    ClassWidget &m_w;
    QPointer<PraiseEffectsWidget> m_animation;
    std::unique_ptr<QtAV::AVPlayer> m_sound;
};
