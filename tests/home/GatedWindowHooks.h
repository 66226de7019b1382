// The main window's hooks of the class-join tests: delays recorded instead of run, and a device check
// that answers as the test says.
#pragma once

#include "home/BaseCourseMainWidget.h"

#include <QList>
#include <QString>

#include <functional>

namespace pelto::test {

struct Scheduled
{
    int ms;
    std::function<void()> call;
};

inline const QString &cameraMissing()
{
    static const QString text = QStringLiteral("camera missing");
    return text;
}

// scheduled, devicesUsable and missing belong to the test and outlive the window; missing is the
// check's message while the devices are not usable (empty: every kind has devices, none is chosen).
inline BaseCourseMainWidget::Hooks gatedWindowHooks(
    QList<Scheduled> &scheduled, const bool &devicesUsable, const QString &missing = cameraMissing())
{
    BaseCourseMainWidget::Hooks hooks;
    hooks.singleShot = [&scheduled](int ms, QObject *, std::function<void()> call) {
        scheduled.append({ms, std::move(call)});
    };
    hooks.deviceCheck = [&devicesUsable, &missing](QString &message) {
        if (!devicesUsable)
            message = missing;
        return devicesUsable;
    };
    return hooks;
}

} // namespace pelto::test
