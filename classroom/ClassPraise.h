// The class window's praise: one praise from a tile, several from the awards list (the session counts them
// and the tiles follow its member rows), and the praise or trophy animation (one at a time).
// Also the awards list's close and the screen cut of the chat.
#pragma once

#include "session/UserList.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class ClassSession;
class PraiseEffectsWidget;
class WidgetAwardsList;
class WidgetVideoItemList;

namespace QtAV {
class AVPlayer;
}

// Owned by the class window; follows the session's praise requests and the window's resizes.
class ClassPraise : public QObject
{
    Q_OBJECT
public:
    struct Widgets
    {
        QWidget *window = nullptr; // the awards list's parent; minimised for a screen cut with Shift
        QWidget *effectsParent = nullptr; // the animations cover it: the classroom, else the window
        WidgetVideoItemList *tiles = nullptr; // the praised tiles show their counts
    };

    ClassPraise(ClassSession &session, const Widgets &widgets);
    ~ClassPraise() override;

    void clickePraise(const Utility::UserInfo &user);
    void sendPraise(const QList<QString> &uids);
    // The single praise animation on the member's tile when none runs (the session counts the praise).
    void setAndShowPraiseNum(const Utility::UserInfo &member);
    void showTrophyCartoon(const QList<QString> &uids);
    void awardsClosed();
    // The teacher's trophy list, hidden, its close and its sending wired to this part; the window keeps it.
    WidgetAwardsList *createAwardsList();
    // At class start the list gets the class's roster.
    void startClass();

    bool isAnimating() const { return !m_animation.isNull(); }
    PraiseEffectsWidget *animation() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows the animation; its signal_close ends it. No nested loop: a close of the window meanwhile is safe.
    void play(PraiseEffectsWidget *animation);
    // The praise sound's player, made at the first show and reused by every later one.
    QtAV::AVPlayer *soundPlayer();

    ClassSession &m_session;
    Widgets m_widgets;
    QPointer<WidgetAwardsList> m_awardsList;
    QPointer<PraiseEffectsWidget> m_animation;
    std::unique_ptr<QtAV::AVPlayer> m_sound;
};
