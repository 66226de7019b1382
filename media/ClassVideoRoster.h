// What the teacher's video player asks of the class window about the students: who may play the
// video themselves, who answered ready. The teacher's class window answers from its roster.
#pragma once

#include <QRect>
#include <QString>

class ClassVideoRoster
{
public:
    virtual ~ClassVideoRoster() = default;

    // Every student in the channel can play a class video on its own computer.
    virtual bool isAllStudentsCanPlayLocalVideo() = 0;
    // Every student in the channel answered ready.
    virtual bool isAllStudentsReadyForPlaying() = 0;
    virtual bool isClassMember(const QString &uid) = 0;
    virtual bool getVideoReadyForPlaying(const QString &uid) = 0;
    virtual void setVideoReadyForPlaying(const QString &uid, bool ready) = 0;
    virtual void resetAllStudentsVideoReadyStatus() = 0;
    // Where the class's video tiles are, in screen coordinates: the teacher's player keeps clear of them, so
    // that she sees her students while it plays. Empty when there is no such place.
    virtual QRect videoTilesArea() const { return QRect(); }
};
