/*
 * Picks the token and class id out of a launch argument and keeps them, with a flag, for the rest
 * of the process. The values are checked first and stored together under one mutex, which the
 * getters also take, so a refused argument changes nothing.
 */
#include "session/Supervision.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>
#include <QUrlQuery>

namespace {
QMutex s_mutex;
bool s_supervision = false;
QString s_token;
QString s_classId;
} // namespace

void analysisSupervisionParameter(const QString &argument)
{
    qInfo() << "<supervision> start analysisSupervisionParameter";
    const QLatin1String marker("supervisionClass/");
    // The marker may stand anywhere in the argument, so whatever precedes it, such as a scheme, is
    // ignored.
    const int markerPos = argument.indexOf(marker);
    if (markerPos < 0)
        return;
    // Read as query values, so a missing or reordered part cannot shift the token or the class id.
    QString query = argument.mid(markerPos + marker.size());
    if (query.startsWith(QLatin1Char('?')))
        query.remove(0, 1);
    const QUrlQuery values(query);
    const QString token = values.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    const QString classId = values.queryItemValue(QStringLiteral("classId"), QUrl::FullyDecoded);
    bool decimal = !classId.isEmpty();
    // Only the digits 0 to 9 pass: "42" is accepted, "4a" and "-4" are not. QChar::isDigit() would
    // also let digits of other scripts through.
    for (const QChar c : classId)
        decimal = decimal && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (token.isEmpty() || !decimal) {
        qWarning() << "<supervision> launch argument without a token and a decimal class id, ignored";
        return;
    }
    qInfo() << "<supervision> set flag:" << true;
    // The token is a credential: log only that it is there.
    qInfo() << "<supervision> set token:"
            << "<set>";
    qInfo().noquote() << "<supervision> set classId:" << classId;
    {
        // The lock covers only the three assignments, so a reader cannot see the flag set while
        // the token is still the old one.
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

// Returns a copy made under the lock; empty until a supervision argument was accepted.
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
