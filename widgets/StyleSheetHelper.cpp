/*
 * Compares the current hour with a stored day flag and loads the other application sheet only when
 * they differ.
 */
#include "widgets/StyleSheetHelper.h"

#include "core/Clock.h"

#include <QApplication>
#include <QDebug>
#include <QFile>

void StyleSheetHelper::init()
{
    // Sets the flag without applying a sheet, so a refresh in the same half of the day does
    // nothing.
    m_isDay = isDayHour(localTime().hour());
}

void StyleSheetHelper::refreshDayNight()
{
    const bool day = isDayHour(localTime().hour());
    // An application sheet restyles every widget, so an unchanged flag stops here.
    if (day == m_isDay)
        return;
    m_isDay = day;
    qApp->setStyleSheet(readSheet(dayNightSheetPath(day)));
}

bool StyleSheetHelper::isDayHour(int hour)
{
    return hour >= 6 && hour <= 17;
}

QTime StyleSheetHelper::localTime()
{
    return Clock::program().localTime();
}

QString StyleSheetHelper::dayNightSheetPath(bool day)
{
    return day ? QStringLiteral(":/qss/dayTime.qss") : QStringLiteral(":/qss/nightTime.qss");
}

QString StyleSheetHelper::readSheet(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "style sheet not readable:" << path;
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}
