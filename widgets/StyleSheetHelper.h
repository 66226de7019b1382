// The application style sheet of the student day / night skin and the clock that picks it.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QString>
#include <QTime>

class StyleSheetHelper : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(StyleSheetHelper)
public:
    // Takes the day flag from the clock; the student login window calls it when it is built.
    void init() override;
    // Switches the application sheet when the hour has crossed 06:00 or 18:00 since the last call.
    void refreshDayNight();
    bool isDay() const { return m_isDay; }

    // 06:00 to 17:59 is day.
    static bool isDayHour(int hour);
    // Local time of day by the program's clock.
    static QTime localTime();

    static QString dayNightSheetPath(bool day);
    // The resource's UTF-8 text; empty when it cannot be read.
    static QString readSheet(const QString &path);

private:
    StyleSheetHelper() = default;
    bool m_isDay = false;
};
