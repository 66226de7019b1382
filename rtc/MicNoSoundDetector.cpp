/*
 * Turns local volume reports into two signals, one for a microphone silent too long and one for
 * sound heard again. Each report goes through detectVolume: m_watch decides whether it counts, the
 * roster decides whether a round may open, and the outcome of the watch's step picks the signal.
 * App configuration and class begin time feed the same watch.
 */
#include "rtc/MicNoSoundDetector.h"

#include "core/SignalQueueMgr.h"
#include "rtc/DetectorTrace.h"
#include "session/AppContext.h"
#include "session/UserList.h"

#include <QDebug>

namespace {

const SignalLossWatch::Texts kTexts = {"hear Sound", "onHearSound", "trigger hearSoundAgain event", "onNotHearSoundYet",
    "not in detecting no sound status, gone", "trigger noSound event", "switch to detect hear sound again"};

} // namespace

MicNoSoundDetector::MicNoSoundDetector(QObject *parent)
    : QObject(parent)
    , m_watch(kTexts, kDefaultSoundCnt, kDefaultNoSoundIntervalSeconds)
{
    // The signal carries no values; the slot fetches them from AppContext. Until then the defaults
    // of 4 sounds and 60 seconds hold.
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_onGetAllAppConfig, this,
        &MicNoSoundDetector::slot_onGetAllAppConfig);
}

void MicNoSoundDetector::setClassBeginTime(const QString &seconds)
{
    // toUInt gives 0 for empty or non-numeric text.
    m_watch.setClassBeginTime(seconds.toUInt());
    qInfo().noquote() << QString::asprintf("setClassBeginTime classBeginTime: %u ", seconds.toUInt());
}

void MicNoSoundDetector::slot_onGetAllAppConfig()
{
    qInfo() << "slot_onGetAllAppConfig";
    qInfo() << "reloadConfig";
    const NoSoundDetectorConfig config = AppContext::instance()->noSoundDetectorConfig();
    m_watch.configure(config.should_detect, config.sound_count, config.no_sound_interval_seconds);
    qInfo().noquote() << QString::asprintf("bShouldDetect:%d, soundCnt:%d, noSoundIntervalSeconds:%d",
        config.should_detect ? 1 : 0, config.sound_count, config.no_sound_interval_seconds);
}

bool MicNoSoundDetector::bothTeacherAndStudentInClass(const UserList *roster)
{
    // Without a roster nobody counts as present, so no round opens.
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
    qint64 nowMs = 0;
    if (!m_watch.accepts(&nowMs))
        return;
    // The roster is checked only to open a round; a member leaving later does not close it.
    if (!m_bInDetecting) {
        if (!bothTeacherAndStudentInClass(roster)) {
            detectorTrace("bothTeacherAndStudentInClass false, gone");
            return;
        }
        detectorTrace("bothTeacherAndStudentInClass true");
        detectorTrace("set bInDetecting");
        m_bInDetecting = true;
    }
    switch (m_watch.step(volume > 0, nowMs)) {
    case SignalLossWatch::Outcome::Back:
        m_bInDetecting = false;
        emit signal_hearSoundAgain();
        break;
    case SignalLossWatch::Outcome::Seen:
        m_bInDetecting = false;
        break;
    case SignalLossWatch::Outcome::Lost:
        // Direct listeners run before the watch is marked. m_bInDetecting stays true, so later
        // reports skip the roster check and can lead to Back.
        emit signal_detectNoSound();
        m_watch.markLost();
        break;
    case SignalLossWatch::Outcome::Pending:
        break;
    }
}
