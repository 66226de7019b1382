/*
 * Builds the JSON objects of the report records and the texts that describe the client. A
 * PerfReport nests the object its NetReport builds, so a key changed there changes both reports.
 */
#include "core/LogReports.h"

#include "core/BuiltinSettings.h"

#include <QJsonObject>
#include <QSysInfo>

QJsonValue NetReport::toJson() const
{
    const QJsonObject sdk {
        {QStringLiteral("type"), sdkType}, {QStringLiteral("ver"), sdkVersion}, {QStringLiteral("quality"), quality}};
    return QJsonObject {{QStringLiteral("pub"), pub}, {QStringLiteral("sdk"), sdk}, {QStringLiteral("api"), api},
        {QStringLiteral("mqtt"), mqtt}};
}

QJsonValue PerfReport::toJson() const
{
    const QJsonObject perf {
        {QStringLiteral("cpu"), cpu}, {QStringLiteral("mem"), mem}, {QStringLiteral("net"), net.toJson()}};
    return QJsonObject {{QStringLiteral("perf"), perf}};
}

QJsonValue SdkInfoReport::toJson() const
{
    return QJsonObject {{QStringLiteral("cid"), classId}, {QStringLiteral("sdk"), sdk}, {QStringLiteral("v"), version},
        {QStringLiteral("did"), deviceId}, {QStringLiteral("dname"), deviceName}, {QStringLiteral("code"), code},
        {QStringLiteral("rmk"), remark}, {QStringLiteral("systime"), systemTime},
        {QStringLiteral("ua"), clientDescription}};
}

QString clientDescription()
{
    // One arg() call fills both places in a single pass, so a percent sign inside the first text
    // is not taken for a place marker.
    return QStringLiteral("PC/%1, SystemVersion:%2").arg(appVersion(), QSysInfo::prettyProductName());
}

QString systemInfoText()
{
    // The number fills %1 on its own; the second call then fills %2 to %4 together.
    return QStringLiteral("version: %1, production name: %2, kernel version: %3, cpu architecture: %4")
        .arg(windowsVersionValue())
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion(), QSysInfo::currentCpuArchitecture());
}

int windowsVersionValue()
{
#if defined(Q_OS_WIN)
    // windowsVersion() is deprecated in Qt 5; only this call is exempted from the warning.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return int(QSysInfo::windowsVersion());
    QT_WARNING_POP
#else
    return 0;
#endif
}
