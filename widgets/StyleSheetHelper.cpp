#include "widgets/StyleSheetHelper.h"

#include <QApplication>
#include <QDebug>
#include <QFile>

namespace {
std::function<QTime()> &clockOverride()
{
    static std::function<QTime()> clock;
    return clock;
}
} // namespace

void StyleSheetHelper::init()
{
    m_isDay = isDayHour(localTime().hour());
}

void StyleSheetHelper::refreshDayNight()
{
    const bool day = isDayHour(localTime().hour());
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
    const auto &clock = clockOverride();
    return clock ? clock() : QTime::currentTime();
}

void StyleSheetHelper::setClockForTesting(std::function<QTime()> clock)
{
    clockOverride() = std::move(clock);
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
