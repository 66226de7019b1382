/*
 * Keeps the second configuration set and answers from it by role.
 */
#include "session/AppContext2.h"

#include "core/BuiltinSettings.h"
#include "session/GlobalCurrentUser.h"

#include <QStringList>

void AppContext2::setAppConfig2(const AppConfig2 &config)
{
    m_itSupport = config.it_support;
    m_sids = config.sids;
    m_tids = config.tids;
    m_agoraCaptureType = config.AgoraCaptureTypePC;
}

bool AppContext2::isMicAgcEnabled() const
{
    const QString &ids = isStudentRole() ? m_sids : m_tids;
    // Whole ids are compared: uid 12 is not found in "112,3".
    return !ids.split(QLatin1Char(',')).contains(GlobalCurrentUser::uid());
}

int AppContext2::agoraCaptureType() const
{
    // Before any configuration the stored 0 gives 3.
    return m_agoraCaptureType == 2 ? 2 : 3;
}
