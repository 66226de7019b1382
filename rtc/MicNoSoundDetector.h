// Notices a microphone that stays silent once teacher and student are both in the media channel,
// and hears it again afterwards.
#pragma once

#include <QObject>

#include <functional>

class UserList;

// GUI thread only.
class MicNoSoundDetector : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // ms since the epoch

    static constexpr int kDefaultSoundCnt = 4;
    static constexpr int kDefaultNoSoundIntervalSeconds = 60;

    explicit MicNoSoundDetector(QObject *parent = nullptr);
    void setClock(Clock clock) { m_now = std::move(clock); }

    void setClassBeginTime(const QString &seconds);
    // One local volume report.
    void detectVolume(unsigned int volume, const UserList *roster);

    bool shouldDetect() const { return m_bShouldDetect; }
    int soundCnt() const { return m_soundCnt; }
    int noSoundIntervalSeconds() const { return m_noSoundIntervalSeconds; }
    int state() const { return m_state; }

signals:
    void signal_detectNoSound();
    void signal_hearSoundAgain();

public slots:
    void slot_onGetAllAppConfig();

private:
    static bool bothTeacherAndStudentInClass(const UserList *roster);

    Clock m_now;
    bool m_bShouldDetect = false;
    bool m_bInDetecting = false;
    int m_soundCount = 0;
    qint64 m_noSoundStartMs = 0;
    int m_soundCnt = kDefaultSoundCnt;
    int m_noSoundIntervalSeconds = kDefaultNoSoundIntervalSeconds;
    int m_state = 0; // 0 watching for silence, 1 silence reported
    unsigned int m_classBeginTime = 0;
};
