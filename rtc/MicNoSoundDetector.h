// Notices a microphone that stays silent once teacher and student are both in the media channel,
// and hears it again afterwards.
#pragma once

#include "rtc/SignalLossWatch.h"

#include <QObject>

class UserList;

// GUI thread only.
class MicNoSoundDetector : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultSoundCnt = 4;
    static constexpr int kDefaultNoSoundIntervalSeconds = 60;

    explicit MicNoSoundDetector(QObject *parent = nullptr);

    void setClassBeginTime(const QString &seconds);
    // One local volume report.
    void detectVolume(unsigned int volume, const UserList *roster);

    bool shouldDetect() const { return m_watch.shouldDetect(); }
    int soundCnt() const { return m_watch.count(); }
    int noSoundIntervalSeconds() const { return m_watch.intervalSeconds(); }
    int state() const { return m_watch.state(); }

signals:
    void signal_detectNoSound();
    void signal_hearSoundAgain();

public slots:
    void slot_onGetAllAppConfig();

private:
    static bool bothTeacherAndStudentInClass(const UserList *roster);

    SignalLossWatch m_watch;
    bool m_bInDetecting = false;
};
