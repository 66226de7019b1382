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

// scheduled and devicesUsable belong to the test and outlive the window.
inline BaseCourseMainWidget::Hooks gatedWindowHooks(QList<Scheduled> &scheduled, const bool &devicesUsable)
{
    BaseCourseMainWidget::Hooks hooks;
    hooks.singleShot = [&scheduled](int ms, QObject *, std::function<void()> call) {
        scheduled.append({ms, std::move(call)});
    };
    hooks.deviceCheck = [&devicesUsable](QString &message) {
        if (!devicesUsable)
            message = QStringLiteral("camera missing");
        return devicesUsable;
    };
    return hooks;
}

} // namespace pelto::test
