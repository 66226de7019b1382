// The teacher's switches of each student's functions (drawing, microphone, camera, page turning, courseware
// clicks): the control messages and the roster's bits of what is switched off; owned by the class window.
#pragma once

#include <QObject>
#include <QString>

class ClassSession;
class QPushButton;
class WidgetVideoItemList;

// Follows the session's requests for the students' functions; the page-turn lock button is its own.
class ClassFunctionControl : public QObject
{
    Q_OBJECT
public:
    struct Widgets
    {
        WidgetVideoItemList *tiles = nullptr; // the members whose microphone bits come back
        QPushButton *turnPageLock = nullptr; // the teacher's page-turn lock
    };

    ClassFunctionControl(ClassSession &session, const Widgets &widgets);

    // The own camera switched on the own tile, told to the whole class.
    void sendOwnVideoMuted(bool enable);
    void setEnableDraw(const QString &uid, bool enable);
    void setEnableTrigger(const QString &uid, bool enable);
    void setEnableVideo(const QString &uid, bool enable);
    // Teacher: every student whose camera is off gets it back, told to the whole class.
    void restoreStudentVideos();
    void unmuteAllAudioFlags(bool includeTeacher);
    // Teacher: the page-turn lock flips and every in-channel student is told. Each student's roster
    // record carries the lock too, so the catch-up a newcomer gets includes it.
    void toggleTurnPageLock();
    // Teacher, a member joining while locked: the lock, unless the member's record carries it already
    // (the newcomer catch-up then sends it).
    void lockTurnPageFor(const QString &uid);

    bool isTurnPageLocked() const;

private:
    ClassSession &m_session;
    Widgets m_widgets;
};
