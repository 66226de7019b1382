#include "session/Supervision.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex s_mutex;
bool s_supervision = false;
QString s_token;
QString s_classId;
} // namespace

void analysisSupervisionParameter(const QString &argument)
{
    qInfo() << "<supervision> start analysisSupervisionParameter";
    if (!argument.contains(QLatin1String("supervisionClass/")))
        return;
    qInfo() << "<supervision> set flag:" << true;
    const int tokenPos = argument.indexOf(QLatin1String("token="));
    const int classIdMarker = argument.indexOf(QLatin1String("&classId"));
    const QString token = argument.mid(tokenPos + 6, classIdMarker - tokenPos - 6);
    const QString classId = argument.mid(argument.indexOf(QLatin1String("classId=")) + 8);
    // The token is a credential: log only that it is there.
    qInfo() << "<supervision> set token:" << (token.isEmpty() ? "<empty>" : "<set>");
    qInfo().noquote() << "<supervision> set classId:" << classId;
    {
        QMutexLocker lock(&s_mutex);
        s_supervision = true;
        s_token = token;
        s_classId = classId;
    }
    qInfo() << "<supervision> end analysisSupervisionParameter";
}

bool isSupervision()
{
    QMutexLocker lock(&s_mutex);
    return s_supervision;
}

QString getSupervisionToken()
{
    QMutexLocker lock(&s_mutex);
    return s_token;
}

QString getSupervisionClassId()
{
    QMutexLocker lock(&s_mutex);
    return s_classId;
}

void resetSupervisionForTesting()
{
    QMutexLocker lock(&s_mutex);
    s_supervision = false;
    s_token.clear();
    s_classId.clear();
}
