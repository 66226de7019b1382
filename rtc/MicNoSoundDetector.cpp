#include "rtc/MicNoSoundDetector.h"

#include "core/SignalQueueMgr.h"
#include "rtc/DetectorTrace.h"
#include "session/AppContext.h"
#include "session/UserList.h"

#include <QDateTime>
#include <QDebug>

MicNoSoundDetector::MicNoSoundDetector(QObject *parent)
    : QObject(parent)
    , m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_onGetAllAppConfig, this,
        &MicNoSoundDetector::slot_onGetAllAppConfig);
}

void MicNoSoundDetector::setClassBeginTime(const QString &seconds)
{
    m_classBeginTime = seconds.toUInt();
    qInfo().noquote() << QString::asprintf("setClassBeginTime classBeginTime: %u ", m_classBeginTime);
}

void MicNoSoundDetector::slot_onGetAllAppConfig()
{
    qInfo() << "slot_onGetAllAppConfig";
    qInfo() << "reloadConfig";
    const NoSoundDetectorConfig config = AppContext::instance()->noSoundDetectorConfig();
    m_noSoundIntervalSeconds = config.no_sound_interval_seconds;
    m_soundCnt = config.sound_count;
    m_bShouldDetect = config.should_detect;
    qInfo().noquote() << QString::asprintf("bShouldDetect:%d, soundCnt:%d, noSoundIntervalSeconds:%d",
        m_bShouldDetect ? 1 : 0, m_soundCnt, m_noSoundIntervalSeconds);
}

bool MicNoSoundDetector::bothTeacherAndStudentInClass(const UserList *roster)
{
    if (!roster)
        return false;
    bool teacher = false;
    bool student = false;
    for (const Utility::UserInfo &info : roster->getUserInfos()) {
        if (!info.inChannel)
            continue;
        if (info.type == UserList::kTeacherType)
            teacher = true;
        else if (info.type == UserList::kStudentType)
            student = true;
    }
    return teacher && student;
}

void MicNoSoundDetector::detectVolume(unsigned int volume, const UserList *roster)
{
    detectorTrace("detect volume:%u", volume);
    if (!m_bShouldDetect) {
        detectorTrace("bShouldDetect false, gone");
        return;
    }
    const qint64 nowMs = m_now();
    if (m_classBeginTime >= nowMs / 1000) {
        detectorTrace("curTime <= classBeginTime");
        return;
    }
    if (!m_bInDetecting) {
        if (!bothTeacherAndStudentInClass(roster)) {
            detectorTrace("bothTeacherAndStudentInClass false, gone");
            return;
        }
        detectorTrace("bothTeacherAndStudentInClass true");
        detectorTrace("set bInDetecting");
        m_bInDetecting = true;
    }

    m_soundCount = volume > 0 ? m_soundCount + 1 : 0;
    if (m_soundCount >= m_soundCnt) {
        detectorTrace("hear Sound");
        detectorTrace("onHearSound");
        qInfo() << "stopDetecting";
        m_bShouldDetect = false;
        m_bInDetecting = false;
        if (m_state == 1) {
            qInfo() << "trigger hearSoundAgain event";
            emit signal_hearSoundAgain();
        }
        return;
    }

    detectorTrace("onNotHearSoundYet");
    if (m_state != 0) {
        detectorTrace("not in detecting no sound status, gone");
        return;
    }
    if (m_noSoundStartMs == 0) {
        m_noSoundStartMs = nowMs;
        return;
    }
    if (nowMs - m_noSoundStartMs >= static_cast<qint64>(m_noSoundIntervalSeconds) * 1000) {
        qWarning() << "trigger noSound event";
        emit signal_detectNoSound();
        detectorTrace("switch to detect hear sound again");
        m_state = 1;
    }
}
